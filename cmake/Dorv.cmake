# Build-wide flags and the helpers every folder uses.

set(DORV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
add_compile_options(${DORV_WARNINGS})

if(DORV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
elseif(DORV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
elseif(NOT DORV_SANITIZE STREQUAL "none")
  message(FATAL_ERROR "DORV_SANITIZE must be none, address or thread")
endif()

# lld links the instrumented programs several times faster than the default linker; the
# test build links over a hundred of them.
option(DORV_USE_LLD "Link with lld where it is installed" ON)
if(DORV_USE_LLD)
  find_program(DORV_LLD ld.lld)
  if(DORV_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The fuzz build (scripts/fuzz.sh, clang only): every object carries libFuzzer's coverage
# instrumentation; the fuzz targets link libFuzzer's own main (tests/fuzz).
option(DORV_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(DORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DORV_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Qt's deprecated APIs stay out of the code base.
add_compile_definitions(QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

# dorv_link_qt_thread_order(<target>): in the ThreadSanitizer build, a program the tests run
# links what that build tells ThreadSanitizer about Qt (tests/support/sanitizers/QtThreadOrder.cpp)
# and the options of every such program (ThreadSanitizerOptions.cpp there).
function(dorv_link_qt_thread_order target)
  if(DORV_SANITIZE STREQUAL "thread")
    target_link_libraries(${target} PRIVATE dorv_qt_thread_order)
  endif()
endfunction()

# dorv_add_gtest(<name> SOURCES <files...> LIBS <targets...> [THREADED] [PRIVATE_NETWORK] [SCREEN])
# THREADED tests also run in the ThreadSanitizer build; the rest run only in the main build.
# PRIVATE_NETWORK programs enter a network namespace of their own with only loopback up
# before they start (tests of real cameras); where that is refused their tests skip. Their
# tests run twice: as started, and as a user without the raw-socket capability.
# SCREEN (dorv_add_screen_gtest): each of the program's processes starts an X server of its
# own, which its groups' costs count.
# The program's tests are listed once it is linked, and ctest runs them in groups, several
# tests per process (cmake/DorvTestGroups.cmake, tests/support/TestGroupRunner.cpp).
function(dorv_add_gtest name)
  cmake_parse_arguments(ARG "THREADED;PRIVATE_NETWORK;SCREEN" "" "SOURCES;LIBS" ${ARGN})
  if(DORV_SANITIZE STREQUAL "thread" AND NOT ARG_THREADED)
    return()
  endif()
  if(ARG_PRIVATE_NETWORK)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/PrivateNetworkEntry.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dorv_test_support ${ARG_LIBS})
  dorv_link_qt_thread_order(${name})
  # Its sources, for the check that a test program builds the translations it loads
  # (tests/resources/TestTranslations.cmake): "<name>=<source>|<source>...".
  set(paths "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND paths "${path}")
  endforeach()
  string(REPLACE ";" "|" paths "${paths}")
  set_property(GLOBAL APPEND PROPERTY DORV_TEST_PROGRAM_SOURCES "${name}=${paths}")
  set(label unit)
  if(ARG_THREADED)
    set(label threaded)
  endif()
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.txt)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D OUTPUT=${list} -D TIMEOUT=600
            -P ${CMAKE_SOURCE_DIR}/cmake/DorvListTests.cmake
    BYPRODUCTS ${list}
    VERBATIM)
  set(groups "include([==[${CMAKE_SOURCE_DIR}/cmake/DorvTestGroups.cmake]==])\n")
  string(APPEND groups "include([==[${CMAKE_BINARY_DIR}/TestCosts.cmake]==])\n")
  set(common "NAME ${name} LIST [==[${list}]==] EXECUTABLE [==[$<TARGET_FILE:${name}>]==]")
  string(APPEND common " RUNNER [==[$<TARGET_FILE:dorv_test_group_runner>]==] LABEL ${label}")
  string(APPEND common " WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]")
  if(ARG_SCREEN)
    string(APPEND common " SCREEN")
  endif()
  string(APPEND groups "dorv_test_groups(${common} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
  if(ARG_PRIVATE_NETWORK)
    # Real cameras are met by users without the raw-socket capability: every test runs
    # once more as such a user, receiving on a UDP socket (the test mains choose their Qt
    # platform themselves).
    string(APPEND groups "dorv_test_groups(${common} SUFFIX _without_cap_net_raw ENVIRONMENT DORV_TEST_WITHOUT_RAW_SOCKET=1)\n")
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT "${groups}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  add_dependencies(dorv_all_tests ${name})
endfunction()

# dorv_apply_test_costs(): the known long tests' costs in this build's run (cmake/TestCosts.txt),
# in tenths of a second, for ctest to group the tests by (cmake/DorvTestGroups.cmake) as it starts.
# Once ctest has run the groups, its own times (Testing/Temporary/CTestCostData.txt) decide their
# order.
function(dorv_apply_test_costs)
  # A test without an entry costs DORV_DEFAULT_COST: what such tests took on average in loaded
  # two-core runs, those of seconds having entries of their own. Counted as less, a program's
  # many short tests made groups that ran several times their cost.
  if(DORV_SANITIZE STREQUAL "thread")
    set(column 2)
    set(text "# Written by cmake from cmake/TestCosts.txt.\nset(DORV_DEFAULT_COST 8)\nset(DORV_GROUP_TARGET 300)\n")
  else()
    set(column 1)
    set(text "# Written by cmake from cmake/TestCosts.txt.\nset(DORV_DEFAULT_COST 5)\nset(DORV_GROUP_TARGET 250)\n")
  endif()
  # A test's own limit inside its group, in seconds.
  string(APPEND text "set(DORV_TEST_TIMEOUT 300)\n")
  # What a group costs besides its tests, in tenths of a second: starting and ending the
  # sanitized program (its runtime, Qt, the test environment), and for a screen test also its
  # Xvfb and openbox (and under AddressSanitizer the screen test main's start again), and what
  # the first test of a process takes beyond its cost (the libraries' first use, and under
  # ThreadSanitizer the real-camera tests' loading of every library's symbols). Measured as a
  # group's time less its tests' own on loaded two-core runs, about the groups' median.
  if(DORV_SANITIZE STREQUAL "thread")
    string(APPEND text "set(DORV_GROUP_STARTUP 40)\nset(DORV_SCREEN_GROUP_STARTUP 120)\n")
  else()
    string(APPEND text "set(DORV_GROUP_STARTUP 30)\nset(DORV_SCREEN_GROUP_STARTUP 100)\n")
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/TestCosts.txt lines REGEX "^[0-9.-]+ [0-9.-]+ .")
  foreach(line IN LISTS lines)
    # The name ends at a space: a comment may follow it ("  # GetParam() = ...").
    if(line MATCHES "^([0-9.-]+) ([0-9.-]+) ([^ ]+)")
      set(cost ${CMAKE_MATCH_${column}})
      set(test ${CMAKE_MATCH_3})
      if(cost MATCHES "^([0-9]+)(\\.([0-9]))?")
        set(tenths "${CMAKE_MATCH_1}${CMAKE_MATCH_3}")
        if(CMAKE_MATCH_3 STREQUAL "")
          string(APPEND tenths 0)
        endif()
        math(EXPR tenths "${tenths}")
        string(APPEND text "set([==[DORV_COST_${test}]==] ${tenths})\n")
      endif()
    endif()
  endforeach()
  set(costs ${CMAKE_BINARY_DIR}/TestCosts.cmake)
  file(WRITE ${costs} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/TestCosts.txt)
endfunction()

# dorv_add_screen_gtest(<name> SOURCES <files...> LIBS <targets...> [THREADED] [WINDOW_MANAGER] [PRIVATE_NETWORK])
# Tests of what reaches the screen: the test main starts a private Xvfb and runs them on the
# xcb platform (they skip, saying why, where Xvfb is missing). Everything else stays offscreen.
# WINDOW_MANAGER: the main also starts openbox on that display before the application connects
# (tests that need it skip, saying why, where openbox is missing).
function(dorv_add_screen_gtest name)
  cmake_parse_arguments(ARG "THREADED;WINDOW_MANAGER;PRIVATE_NETWORK" "" "SOURCES;LIBS" ${ARGN})
  set(threaded)
  if(ARG_THREADED)
    set(threaded THREADED)
  endif()
  set(network)
  if(ARG_PRIVATE_NETWORK)
    set(network PRIVATE_NETWORK)
  endif()
  dorv_add_gtest(${name} SOURCES ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/ScreenTestMain.cpp
                 LIBS ${ARG_LIBS} ${threaded} ${network} SCREEN)
  if(ARG_WINDOW_MANAGER AND TARGET ${name})
    target_compile_definitions(${name} PRIVATE DORV_SCREEN_TEST_WINDOW_MANAGER)
  endif()
endfunction()

# dorv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(dorv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# dorv_add_translation(<target> <file.ts> [<more.ts> ...]): compiles the translations into one
# "<first file's name>.qm" in the program folder, where the programs load their .qm files from,
# whenever <target> is built. Texts shared by several programs stay in one .ts of their own.
function(dorv_add_translation target ts)
  get_filename_component(qm_name ${ts} NAME_WE)
  set(qm ${CMAKE_BINARY_DIR}/bin/${qm_name}.qm)
  add_custom_command(
    OUTPUT ${qm}
    COMMAND Qt5::lrelease -silent ${ts} ${ARGN} -qm ${qm}
    DEPENDS ${ts} ${ARGN}
    VERBATIM)
  add_custom_target(${target}_translations DEPENDS ${qm})
  add_dependencies(${target} ${target}_translations)
endfunction()

# Installed layout (packaging/): the suite goes under /usr unless told otherwise, the programs and
# their libraries into one folder where each finds the others through "$ORIGIN"; the privileged
# helper at a fixed place named by its polkit policy.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
endif()
set(DORV_INSTALL_PROGRAM_DIR lib/dorv-capture)
set(DORV_HELPER_INSTALL_PATH ${CMAKE_INSTALL_PREFIX}/libexec/dorv-capture/dorv-host-helper)
set(CMAKE_INSTALL_RPATH "$ORIGIN")
# dorv_apply_build_rules(): called once every folder has declared its targets.
# The libraries (platform layer, common library, the client's and the tools' libraries)
# compile as unity builds: most of a translation unit's time goes to parsing the Qt headers,
# which each batch of sources then parses once (a third of the CPU time of the same sources
# one by one). File-local names (anonymous namespaces, static functions) must therefore be
# unique within their library: two files' helpers of the same name would clash in a batch,
# or worse, overload each other quietly. A source that must stay alone sets
# SKIP_UNITY_BUILD_INCLUSION; a target that must not batch at all sets UNITY_BUILD OFF
# itself. Test programs stay one file at a time. The batches are our own (dorv_unity_batches),
# not CMake's UNITY_BUILD, so that they read the same in every clone.
option(DORV_UNITY_BUILD "Compile the libraries as unity builds" ON)

function(dorv_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    dorv_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# In the sanitizer builds the test code itself (tests/: the test programs, their support
# library, the fuzz replays and the probes) compiles unoptimised with line tables only (-O0
# -g1): at -O1 -g under the sanitizers code generation is most of a test source's time, and
# this takes two fifths of it. The code under test keeps -O1 -g; test code only drives it, so
# the tests run about as fast, and the sanitizers' reports still name the test's file and line.
option(DORV_LIGHT_TEST_CODE "Compile the test code at -O0 -g1 in the sanitizer builds" ON)

function(dorv_apply_build_rules)
  if(DORV_BUILD_TESTS)
    dorv_apply_test_costs()
  endif()
  dorv_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(DORV_LIGHT_TEST_CODE AND NOT DORV_SANITIZE STREQUAL "none" AND NOT type STREQUAL "UTILITY"
       AND NOT type STREQUAL "INTERFACE_LIBRARY" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
    get_property(chosen TARGET ${target} PROPERTY UNITY_BUILD SET)
    if(DORV_UNITY_BUILD AND (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
       AND dir MATCHES "^${CMAKE_SOURCE_DIR}/(platform|common|client|tools)(/|$)" AND NOT chosen)
      dorv_unity_batches(${target} 8)
    endif()
  endforeach()
endfunction()

# dorv_unity_batches(<target> <size>): the target's C++ sources compile in batches of <size>, as
# CMake's UNITY_BUILD does, except that a batch includes its sources by their path relative to
# the batch: it then reads the same in every clone (CMake's own names each source by its full
# path), so a clone in another folder finds it in the compiler cache. Left alone, as CMake
# leaves them: sources with SKIP_UNITY_BUILD_INCLUSION or options of their own, generated ones,
# and those that include their own moc output (automoc reads them as sources).
macro(dorv_write_batch)
  list(LENGTH batches number)
  set(batch ${batch_dir}/batch_${number}.cxx)
  # Rewritten only when it changes, so a new configure recompiles nothing.
  file(CONFIGURE OUTPUT ${batch} CONTENT "/* Written by cmake/Dorv.cmake. */\n${text}" @ONLY)
  list(APPEND batches ${batch})
  set(text "")
  set(count 0)
endmacro()

function(dorv_unity_batches target size)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir ${binary_dir}/${target}_batches)
  set(batched "")
  set(batches "")
  set(text "")
  set(count 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    # Relative names are the target's folder's, not this one's: full paths throughout.
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} DIRECTORY ${source_dir} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(NOT alone)
      file(STRINGS ${path} own_moc REGEX "^#include [\"<](moc_[^\">]*\\.cpp|[^\">]*\\.moc)[\">]")
      if(own_moc)
        set(alone TRUE)
      endif()
    endif()
    if(alone)
      continue()
    endif()
    file(RELATIVE_PATH relative ${batch_dir} ${path})
    string(APPEND text "#include \"${relative}\"\n")
    list(APPEND batched ${path})
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      dorv_write_batch()
    endif()
  endforeach()
  if(count GREATER 0)
    dorv_write_batch()
  endif()
  if(batches)
    set_source_files_properties(${batched} DIRECTORY ${source_dir} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
  endif()
endfunction()
