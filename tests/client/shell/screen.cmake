# What reaches the screen: the central window on simulated cameras under a private Xvfb.
dorv_add_screen_gtest(shell_live_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
          ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test)

# The same under a window manager (openbox; the tests skip where it is missing).
dorv_add_screen_gtest(shell_fullscreen_wm_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FullScreenWindowManagerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
  LIBS dorv_shell Qt5::Test WINDOW_MANAGER)
