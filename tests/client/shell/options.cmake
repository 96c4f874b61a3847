# The options dialog and its pages. The tests build the dialog's own sources rather than
# linking the whole shell library, whose central window they do not need.
set(options_sources
  ${PROJECT_SOURCE_DIR}/client/shell/QOptionsWidget.cpp
  ${PROJECT_SOURCE_DIR}/client/shell/QGeneralCfgWidget.cpp
  ${PROJECT_SOURCE_DIR}/client/shell/QRecordingCfg.cpp
  ${PROJECT_SOURCE_DIR}/client/shell/QNetworkCfg.cpp
  ${PROJECT_SOURCE_DIR}/client/shell/QBufferCfg.cpp
  ${PROJECT_SOURCE_DIR}/client/shell/ZELRetransmitCfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsTestSupport.h)
set(options_libs dorv_features dorv_engine dorv_services DORVCommon CtlKit evlog Qt5::Widgets Qt5::Test)

dorv_add_gtest(shell_options_dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsDialogTest.cpp ${options_sources}
  LIBS ${options_libs})
dorv_add_gtest(shell_options_recording_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsRecordingTest.cpp ${options_sources}
  LIBS ${options_libs})
dorv_add_gtest(shell_options_network_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OptionsNetworkTest.cpp ${options_sources}
  LIBS ${options_libs}
  THREADED)
foreach(target shell_options_dialog_tests shell_options_recording_tests shell_options_network_tests)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/client/shell)
  endif()
endforeach()
