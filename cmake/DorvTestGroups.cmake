# Read by ctest as it starts (each test program's test file includes it): the program's tests,
# listed when it was linked (DorvListTests.cmake), become a few ctest tests, each one group of
# them that tests/support/TestGroupRunner.cpp runs in as few processes as it can, reporting
# every test by its own name. The groups are balanced by the tests' known costs (TestCosts.cmake,
# written from cmake/TestCosts.txt in tenths of a second): a program's tests form as few groups
# of about DORV_GROUP_TARGET as they fill, a test suite staying in one group unless it alone
# costs more than a group should, and a test that costs a group's worth alone getting one of its
# own. A group's COST is the sum of its tests' and of what starting its program costs
# (DORV_GROUP_STARTUP, or DORV_SCREEN_GROUP_STARTUP for a screen test's program with its X server),
# so that the long ones start first and a group of a few short screen tests does not start last;
# its TIMEOUT grows with that cost and with its number of tests (each test has DORV_TEST_TIMEOUT
# inside it).
# Groups are named after their program: <program>, or <program>_1, <program>_2, ...

if(COMMAND dorv_test_groups)
  return()
endif()

# "0.5" for 5 tenths.
function(dorv_tenths_text tenths out)
  math(EXPR whole "${tenths} / 10")
  math(EXPR part "${tenths} % 10")
  set(${out} "${whole}.${part}" PARENT_SCOPE)
endfunction()

# dorv_test_groups(NAME <name> LIST <file> EXECUTABLE <program> RUNNER <runner> LABEL <label>
#                  WORKING_DIRECTORY <dir> [SUFFIX <suffix>] [SCREEN] [ENVIRONMENT <var=value>...])
function(dorv_test_groups)
  cmake_parse_arguments(ARG "SCREEN" "NAME;LIST;EXECUTABLE;RUNNER;LABEL;WORKING_DIRECTORY;SUFFIX" "ENVIRONMENT" ${ARGN})
  set(startup ${DORV_GROUP_STARTUP})
  if(ARG_SCREEN)
    set(startup ${DORV_SCREEN_GROUP_STARTUP})
  endif()
  if(startup STREQUAL "")
    # A build folder whose TestCosts.cmake predates the start-up costs (ctest before the build).
    set(startup 0)
  endif()
  if(NOT EXISTS "${ARG_LIST}")
    # As gtest_discover_tests does: a program that was never built is a test that fails.
    add_test(${ARG_NAME}${ARG_SUFFIX}_NOT_BUILT ${ARG_NAME}${ARG_SUFFIX}_NOT_BUILT)
    return()
  endif()
  file(STRINGS "${ARG_LIST}" tests)

  # The program's test suites, in the order listed, with their costs.
  set(suites "")
  set(total 0)
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "\\..*$" "" suite "${test}")
    set(cost ${DORV_DEFAULT_COST})
    if(DEFINED "DORV_COST_${test}${ARG_SUFFIX}")
      set(cost "${DORV_COST_${test}${ARG_SUFFIX}}")
    endif()
    set("cost_${test}" ${cost})
    if(NOT DEFINED "suite_${suite}")
      list(APPEND suites "${suite}")
      set("suite_${suite}" 0)
    endif()
    math(EXPR "suite_${suite}" "${suite_${suite}} + ${cost}")
    list(APPEND "tests_${suite}" "${test}")
    math(EXPR total "${total} + ${cost}")
  endforeach()
  math(EXPR count "(${total} + ${DORV_GROUP_TARGET} - 1) / ${DORV_GROUP_TARGET}")
  if(count LESS 1)
    set(count 1)
  endif()

  # Longest first, each to the group that has cost least so far. A suite too long for one
  # group goes test by test.
  set(units "")
  set(index 0)
  foreach(suite IN LISTS suites)
    if(count GREATER 1 AND suite_${suite} GREATER DORV_GROUP_TARGET)
      foreach(test IN LISTS "tests_${suite}")
        math(EXPR index "${index} + 1")
        set("unit_${index}" "${test}")
        string(LENGTH "${cost_${test}}" digits)
        math(EXPR pad "10 - ${digits}")
        string(REPEAT "0" ${pad} zeros)
        list(APPEND units "${zeros}${cost_${test}}:${index}")
      endforeach()
    else()
      math(EXPR index "${index} + 1")
      set("unit_${index}" "${tests_${suite}}")
      string(LENGTH "${suite_${suite}}" digits)
      math(EXPR pad "10 - ${digits}")
      string(REPEAT "0" ${pad} zeros)
      list(APPEND units "${zeros}${suite_${suite}}:${index}")
    endif()
  endforeach()
  list(SORT units ORDER DESCENDING)
  # A unit as long as a group has one of its own; the rest share as few groups as they fill.
  set(count 0)
  set(rest 0)
  foreach(unit IN LISTS units)
    string(REGEX MATCH "^0*([0-9]+):" ignored "${unit}")
    if(CMAKE_MATCH_1 GREATER_EQUAL DORV_GROUP_TARGET)
      math(EXPR count "${count} + 1")
    elseif(NOT CMAKE_MATCH_1 STREQUAL "")
      math(EXPR rest "${rest} + ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  math(EXPR count "${count} + (${rest} + ${DORV_GROUP_TARGET} - 1) / ${DORV_GROUP_TARGET}")
  if(count LESS 1)
    set(count 1)
  endif()
  foreach(group RANGE 1 ${count})
    set(load_${group} 0)
  endforeach()
  foreach(unit IN LISTS units)
    string(REGEX MATCH "^0*([0-9]+):([0-9]+)$" ignored "${unit}")
    set(cost ${CMAKE_MATCH_1})
    if(cost STREQUAL "")
      set(cost 0)
    endif()
    set(index ${CMAKE_MATCH_2})
    set(best 1)
    foreach(group RANGE 1 ${count})
      if(load_${group} LESS load_${best})
        set(best ${group})
      endif()
    endforeach()
    math(EXPR load_${best} "${load_${best}} + ${cost}")
    foreach(test IN LISTS "unit_${index}")
      set("group_of_${test}" ${best})
    endforeach()
  endforeach()

  # Each group keeps the program's order of its tests.
  foreach(test IN LISTS tests)
    list(APPEND "members_${group_of_${test}}" "${test}")
  endforeach()
  # A group is left empty where a few tests cost more than the groups they were meant for.
  set(filled "")
  foreach(group RANGE 1 ${count})
    if(NOT "${members_${group}}" STREQUAL "")
      list(APPEND filled ${group})
    endif()
  endforeach()
  list(LENGTH filled count)
  set(number 0)
  foreach(group IN LISTS filled)
    math(EXPR number "${number} + 1")
    if(count EQUAL 1)
      set(name "${ARG_NAME}${ARG_SUFFIX}")
    else()
      set(name "${ARG_NAME}_${number}${ARG_SUFFIX}")
    endif()
    list(LENGTH "members_${group}" size)
    math(EXPR load "${load_${group}} + ${startup}")
    math(EXPR timeout "${DORV_TEST_TIMEOUT} + 3 * ${load} / 10 + 2 * ${size}")
    dorv_tenths_text(${load} cost)
    add_test("${name}" "${ARG_RUNNER}" --test-timeout ${DORV_TEST_TIMEOUT} "${ARG_EXECUTABLE}" ${members_${group}})
    set_tests_properties("${name}" PROPERTIES
      LABELS ${ARG_LABEL}
      COST ${cost}
      TIMEOUT ${timeout}
      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
      ENVIRONMENT "${ARG_ENVIRONMENT}"
      SKIP_REGULAR_EXPRESSION "\\[ group    \\] every test skipped")
  endforeach()
endfunction()
