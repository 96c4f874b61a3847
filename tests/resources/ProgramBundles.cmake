# Checks with the build tool's own dependency graph that building a program alone also builds
# every bundle it loads from its folder. Run as: cmake -DNINJA=... -DBUILD_DIR=... -P this file.
# The graph lists the sources a target is built from: each bundle is known by a source only it
# is made of.
set(programs
  DORV_CAPTURE DORV_Ip_Configurator DORV_Import_Export_Features DORV_Firmware_Updater
  DORV_Network_Adapter_Configuration DORV_Driver_Installation_Tool DORV_System_Info)
set(bundles resources/artwork/artwork.txt qtbase_zh_CN.qm)
include(${CMAKE_CURRENT_LIST_DIR}/BuildGraph.cmake)
set(failures)
foreach(program IN LISTS programs)
  set(needed ${bundles})
  if(program STREQUAL "DORV_CAPTURE")
    list(APPEND needed ToolBarBtn_Blue.qrc ToolBarBtn_Darkly.qrc)
  endif()
  dorv_graph_lacks(inputs ${program} "does not build the bundle made of %" failures ${needed})
endforeach()
dorv_graph_verdict("${failures}" "every program builds the bundles it loads")
