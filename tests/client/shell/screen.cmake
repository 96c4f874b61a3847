# What reaches the screen: the central window on simulated cameras under a private Xvfb.
dorv_add_screen_gtest(shell_live_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test)
