# Checks with the build tool's own dependency graph that building a test program alone also
# builds every translation file its sources load from the program folder, named as such
# ("DORV_Ip_Configurator_zh_CN.qm", or bin + "/CtlKit_zh_CN.qm" copied elsewhere): a full build
# makes them all, a test built alone would find none and fail, or pass without ever showing
# the other language. Run as:
#   cmake -DNINJA=... -DBUILD_DIR=... -DPROGRAMS=<build>/TestPrograms.txt -P this file.
# The commands that build a program (ninja -t commands) name each file they write.
include(${CMAKE_CURRENT_LIST_DIR}/BuildGraph.cmake)
file(STRINGS "${PROGRAMS}" programs)
set(failures)
set(checked 0)
foreach(line IN LISTS programs)
  if(NOT line MATCHES "^([^=]+)=(.*)$")
    continue()
  endif()
  set(program "${CMAKE_MATCH_1}")
  string(REPLACE "|" ";" sources "${CMAKE_MATCH_2}")
  set(loaded)
  foreach(source IN LISTS sources)
    if(NOT EXISTS "${source}")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "[A-Za-z][A-Za-z_]*_zh_CN\\.qm")
    foreach(text IN LISTS lines)
      # Not a file the test writes elsewhere under such a name (folder + "/qt_zh_CN.qm").
      string(REGEX MATCHALL "(bin \\+ \"/|[(,{] *\")[A-Za-z][A-Za-z_]*_zh_CN\\.qm\"" names "${text}")
      foreach(name IN LISTS names)
        string(REGEX REPLACE "^.*[\"/]([A-Za-z][A-Za-z_]*_zh_CN\\.qm)\"$" "\\1" name "${name}")
        list(APPEND loaded "${name}")
      endforeach()
    endforeach()
  endforeach()
  if(NOT loaded)
    continue()
  endif()
  list(REMOVE_DUPLICATES loaded)
  math(EXPR checked "${checked} + 1")
  list(TRANSFORM loaded PREPEND "/bin/")
  dorv_graph_lacks(commands ${program} "loads % but building it alone does not make it" failures ${loaded})
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no test program names a translation file: the sources were not found")
endif()
dorv_graph_verdict("${failures}" "${checked} test programs build the translations they load")
