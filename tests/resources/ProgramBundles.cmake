# Checks with the build tool's own dependency graph that building a program alone also builds
# every bundle it loads from its folder. Run as: cmake -DNINJA=... -DBUILD_DIR=... -P this file.
# The graph lists the sources a target is built from: each bundle is known by a source only it
# is made of.
set(programs
  DORV_CAPTURE DORV_Ip_Configurator DORV_Import_Export_Features DORV_Firmware_Updater
  DORV_Network_Adapter_Configuration DORV_Driver_Installation_Tool DORV_System_Info)
set(bundles resources/artwork/artwork.txt qtbase_zh_CN.qm)
set(failures)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t inputs ${program}
                  OUTPUT_VARIABLE inputs ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failures "${program}: ${errors}")
    continue()
  endif()
  set(needed ${bundles})
  if(program STREQUAL "DORV_CAPTURE")
    list(APPEND needed ToolBarBtn_Blue.qrc ToolBarBtn_Darkly.qrc)
  endif()
  foreach(bundle IN LISTS needed)
    string(FIND "${inputs}" "${bundle}" at)
    if(at EQUAL -1)
      list(APPEND failures "${program} does not build the bundle made of ${bundle}")
    endif()
  endforeach()
endforeach()
if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every program builds the bundles it loads")
