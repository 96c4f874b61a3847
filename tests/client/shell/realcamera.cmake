# The whole client with a real camera: Aravis's fake GigE Vision camera, in a network
# namespace of the test program's own.
# The tests' own GVCP camera too, for a camera whose commands hang; and the fake camera in a
# namespace of its own behind a veth pair, for an adapter pulled out.
set(gvcp_camera_dir ${CMAKE_SOURCE_DIR}/tests/platform/camsdk/aravis)
# Recordings are read back with FFmpeg's own demuxer.
pkg_check_modules(SHELL_REAL_CAMERA_MEDIA REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
dorv_add_gtest(shell_real_camera_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RealCameraTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
          ${gvcp_camera_dir}/GvcpTestCamera.h ${gvcp_camera_dir}/GvcpTestCamera.cpp
          ${gvcp_camera_dir}/OddDescriptions.h
  LIBS dorv_shell Qt5::Test PkgConfig::SHELL_REAL_CAMERA_MEDIA
  THREADED PRIVATE_NETWORK)
if(TARGET shell_real_camera_tests)
  target_include_directories(shell_real_camera_tests PRIVATE ${gvcp_camera_dir})
  # An adapter pulled out under an open camera: the program keeps an administrator of its
  # network (tests/support/PrivateNetwork.h), also when it runs as a user without the capability.
  target_compile_definitions(shell_real_camera_tests PRIVATE DORV_TEST_NETWORK_ADMINISTRATOR)
endif()

# Its live video on screen, under a private Xvfb; and the client's prompts there in both
# languages, a simulated camera behind the namespace's loopback adapter at an MTU of 1500 (set
# by the program's network administrator, also when it runs as a user without the capability).
dorv_add_screen_gtest(shell_real_camera_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RealCameraScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PromptsScreenTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test THREADED PRIVATE_NETWORK)
if(TARGET shell_real_camera_screen_tests)
  target_compile_definitions(shell_real_camera_screen_tests PRIVATE DORV_TEST_NETWORK_ADMINISTRATOR)
  add_dependencies(shell_real_camera_screen_tests DORV_CAPTURE_translations CtlKit_translations)
  if(TARGET dorv_qt_translation)
    add_dependencies(shell_real_camera_screen_tests dorv_qt_translation)
  endif()
endif()
