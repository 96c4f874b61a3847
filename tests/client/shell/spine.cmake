# The shell's spine: central window core, control tool bar, main window and start-up.
dorv_add_gtest(shell_spine_window_tests
  SOURCES SpineCentralWindowTest.cpp ShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)
# The Chinese test loads the client's translations from the program folder.
if(TARGET shell_spine_window_tests)
  add_dependencies(shell_spine_window_tests DORV_CAPTURE_translations CtlKit_translations)
  if(TARGET dorv_qt_translation)
    add_dependencies(shell_spine_window_tests dorv_qt_translation)
  endif()
endif()
dorv_add_gtest(shell_spine_toolbar_tests
  SOURCES SpineToolBarTest.cpp ShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)
# The looks register the button sets built beside the programs.
if(TARGET shell_spine_toolbar_tests)
  add_dependencies(shell_spine_toolbar_tests DORV_CAPTURE_bundles)
endif()
dorv_add_gtest(shell_spine_main_window_tests
  SOURCES SpineMainWindowTest.cpp ShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)

# Start-up steps; the probe is the child program the crash dump and process count tests run.
add_executable(shell_spine_startup_probe SpineStartupProbe.cpp)
target_link_libraries(shell_spine_startup_probe PRIVATE dorv_shell)
dorv_add_gtest(shell_spine_startup_tests
  SOURCES SpineStartupTest.cpp
  LIBS dorv_shell Qt5::Test)
if(TARGET shell_spine_startup_tests)
  add_dependencies(shell_spine_startup_tests shell_spine_startup_probe DORV_CAPTURE)
endif()
