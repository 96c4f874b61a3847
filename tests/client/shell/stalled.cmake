# A camera whose control channel stops answering, as the client's window on a private X server
# shows it: the window keeps answering and painting, and the camera goes offline.
dorv_add_screen_gtest(shell_stalled_camera_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StalledCameraScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
          ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test)
