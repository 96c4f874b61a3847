# Camera operations, the action dispatcher and the cross lines of the central window.
dorv_add_gtest(shell_camera_cross_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrossLineTest.cpp
  LIBS dorv_shell)
dorv_add_gtest(shell_camera_operations_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraOperationsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)
# A lost camera's recording is read back with FFmpeg's own demuxer.
pkg_check_modules(SHELL_CAMERA_LOSS_MEDIA REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
dorv_add_gtest(shell_camera_loss_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraLossTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell PkgConfig::SHELL_CAMERA_LOSS_MEDIA
  THREADED)
dorv_add_gtest(shell_camera_actions_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActionsDispatcherTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)
dorv_add_gtest(shell_camera_cross_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CrossLinesWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell
  THREADED)
# The manual test reads the user manual built into the program folder.
if(TARGET shell_camera_actions_tests AND TARGET dorv_manual)
  add_dependencies(shell_camera_actions_tests dorv_manual)
endif()
