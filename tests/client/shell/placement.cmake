# Where the client's windows come up and stay, under a window manager (openbox; the tests skip
# where it is missing).
dorv_add_screen_gtest(shell_placement_wm_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowPlacementScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
          ${CMAKE_CURRENT_LIST_DIR}/CameraShellFixture.h
  LIBS dorv_shell Qt5::Test WINDOW_MANAGER)
if(TARGET shell_placement_wm_screen_tests)
  # The first of two clients is the program itself.
  add_dependencies(shell_placement_wm_screen_tests DORV_CAPTURE)
endif()
