# cmake -D TEST_EXECUTABLE=<program> -D OUTPUT=<file> -D TIMEOUT=<seconds> -P DorvListTests.cmake
# Run after a test program is linked: writes the names of its tests, one a line, for
# DorvTestGroups.cmake to group when ctest starts. The listing needs no leak check at the end
# of a sanitized program, nor a display.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  TIMEOUT ${TIMEOUT}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# Suites start at the line's start and end with "."; their tests follow indented by two
# spaces. Either may carry a comment ("  # GetParam() = ..."). Disabled tests are left out.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(names "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ #]+)")
    set(test ${CMAKE_MATCH_1})
    if(NOT suite STREQUAL "" AND NOT test MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      string(APPEND names "${suite}.${test}\n")
    endif()
  elseif(line MATCHES "^([^ #]+)\\.")
    set(suite ${CMAKE_MATCH_1})
  endif()
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${output}")
endif()
file(WRITE ${OUTPUT}.new "${names}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
