# Saving, project files, language switch and tool launching.
dorv_add_gtest(shell_save_project_file_tests
  SOURCES ProjectFileTest.cpp
  LIBS dorv_shell)
# Runs the system information tool built beside it.
dorv_add_gtest(shell_save_tools_launcher_tests
  SOURCES ToolsLauncherTest.cpp
  LIBS dorv_shell)
if(TARGET shell_save_tools_launcher_tests)
  add_dependencies(shell_save_tools_launcher_tests DORV_System_Info)
endif()
# Pictures, recordings and captures: the engine's stop reports come from its save thread.
dorv_add_gtest(shell_save_window_tests
  SOURCES SaveCentralWindowTest.cpp ShellFixture.h
  LIBS dorv_shell
  THREADED)
# Project files: each camera's feature set is written and applied on its own thread.
dorv_add_gtest(shell_save_project_window_tests
  SOURCES ProjectCentralWindowTest.cpp ShellFixture.h
  LIBS dorv_shell
  THREADED)
# The language switch restarts the system information tool built beside it.
dorv_add_gtest(shell_save_tools_window_tests
  SOURCES ToolsCentralWindowTest.cpp ShellFixture.h
  LIBS dorv_shell)
if(TARGET shell_save_tools_window_tests)
  add_dependencies(shell_save_tools_window_tests DORV_System_Info)
endif()
