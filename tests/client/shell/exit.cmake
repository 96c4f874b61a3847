# The client ended by exit() from under its camera threads, as Qt ends it when its X server
# goes away.
dorv_add_screen_gtest(shell_exit_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExitScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
          ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test)
if(TARGET shell_exit_screen_tests)
  target_link_libraries(shell_exit_screen_tests PRIVATE Qt5::GuiPrivate xcb)
endif()
