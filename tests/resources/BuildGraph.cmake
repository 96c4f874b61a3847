# What the build tool's own graph says of building one target alone, for the checks that a
# program builds what it loads (ProgramBundles.cmake, TestTranslations.cmake). NINJA and
# BUILD_DIR are set by the caller.

# dorv_graph_lacks(<tool> <target> <failure> <list> <text>...): the answer of
# `ninja -t <tool> <target>` names every <text>; for each it lacks, "<target> <failure>" with
# "%" replaced by the text joins the variable <list>, as does a query the tool refused.
function(dorv_graph_lacks tool target failure failures_var)
  set(found ${${failures_var}})
  execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t ${tool} ${target}
                  OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND found "${target}: ${errors}")
  else()
    foreach(text IN LISTS ARGN)
      string(FIND "${answer}" "${text}" at)
      if(at EQUAL -1)
        string(REPLACE "%" "${text}" line "${failure}")
        list(APPEND found "${target} ${line}")
      endif()
    endforeach()
  endif()
  set(${failures_var} "${found}" PARENT_SCOPE)
endfunction()

# Ends the check: FATAL_ERROR with one line per failure of <failed>, else <passed> as its status.
function(dorv_graph_verdict failed passed)
  if(failed)
    string(REPLACE ";" "\n" text "${failed}")
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${passed}")
endfunction()
