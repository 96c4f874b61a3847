# The shell's message log, About box, action command window and camera file access dialogs.

# The message log panel, with lines posted from another thread.
dorv_add_gtest(shell_dialogs_messagelog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageLogTest.cpp
  LIBS dorv_shell
  THREADED)
# The Chinese captions come from the client's translations in the program folder.
if(TARGET shell_dialogs_messagelog_tests)
  add_dependencies(shell_dialogs_messagelog_tests DORV_CAPTURE_translations CtlKit_translations)
  if(TARGET dorv_qt_translation)
    add_dependencies(shell_dialogs_messagelog_tests dorv_qt_translation)
  endif()
endif()

# The About box, with the program's artwork bundle for its icon.
dorv_add_gtest(shell_dialogs_about_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogsAboutTest.cpp
  LIBS dorv_shell)
if(TARGET shell_dialogs_about_tests)
  target_compile_definitions(shell_dialogs_about_tests PRIVATE DORV_BUNDLE="${CMAKE_BINARY_DIR}/bin/rcc/zel.rcc")
  add_dependencies(shell_dialogs_about_tests dorv_artwork_bundle)
endif()

# The action command window and its camera picker, against the simulated GigE cameras and
# the device tree.
dorv_add_gtest(shell_dialogs_actioncommand_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogsActionCommandTest.cpp
  LIBS dorv_shell Qt5::Test)
# The Chinese texts come from the client's translations in the program folder.
if(TARGET shell_dialogs_actioncommand_tests)
  add_dependencies(shell_dialogs_actioncommand_tests DORV_CAPTURE_translations)
endif()

# The camera file access dialog and its progress window, against a simulated camera's file
# storage and its feature panel.
dorv_add_gtest(shell_dialogs_fileaccess_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogsFileAccessTest.cpp
  LIBS dorv_shell
  THREADED)
if(TARGET shell_dialogs_fileaccess_tests)
  target_include_directories(shell_dialogs_fileaccess_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/client/features ${CMAKE_SOURCE_DIR}/tests/client/engine)
endif()

# The dialogs with their own button rows used from the keyboard alone, under a window manager.
dorv_add_screen_gtest(shell_keyboard_wm_screen_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/KeyboardDialogsScreenTest.cpp
  LIBS dorv_shell Qt5::Test WINDOW_MANAGER)
