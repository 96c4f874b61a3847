# The shell's spine: central window core, control tool bar, main window and start-up.
dorv_add_gtest(shell_spine_window_tests
  SOURCES SpineCentralWindowTest.cpp ShellFixture.h
  LIBS dorv_shell Qt5::Test
  THREADED)
