# What a user meets in the client window on screen, under a window manager; the Chinese test
# loads the client's translations from the program folder.
dorv_add_screen_gtest(shell_window_use_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowUseScreenTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LiveScreenFixture.h
  LIBS dorv_shell Qt5::Test WINDOW_MANAGER)
if(TARGET shell_window_use_screen_tests)
  # The desktop session's end is driven through Qt's own session code.
  target_link_libraries(shell_window_use_screen_tests PRIVATE Qt5::GuiPrivate)
  # The client's pictures, from the bundle built beside the program.
  target_compile_definitions(shell_window_use_screen_tests PRIVATE DORV_BUNDLE="${CMAKE_BINARY_DIR}/bin/rcc/zel.rcc")
  add_dependencies(shell_window_use_screen_tests dorv_artwork_bundle)
  add_dependencies(shell_window_use_screen_tests DORV_CAPTURE_translations CtlKit_translations)
  if(TARGET dorv_qt_translation)
    add_dependencies(shell_window_use_screen_tests dorv_qt_translation)
  endif()
endif()
