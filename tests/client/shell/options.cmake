# The options dialog and its pages.
set(options_libs dorv_shell Qt5::Test)

dorv_add_gtest(shell_options_dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsDialogTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OptionsTestSupport.h
  LIBS ${options_libs})
dorv_add_gtest(shell_options_recording_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsRecordingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OptionsTestSupport.h
  LIBS ${options_libs})
dorv_add_gtest(shell_options_network_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsNetworkTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OptionsTestSupport.h
  LIBS ${options_libs}
  THREADED)
