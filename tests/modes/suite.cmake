# The whole suite, in every build that makes the simulated host: the plug-in
# linked against the host, the built plug-in loaded into it, the tools.

# With ZLV_UNOPTIMISED_TESTS the test programs' own sources (and
# GoogleTest, where the build compiles it) are compiled for debugging
# rather than speed (GCC's -Og; Clang's -O0, since its -Og optimises as
# -O1 does), and the code they test keeps the build's flags: the same
# cases and checks, compiled in a half to two thirds of the time they take
# at -O2 (-O1 under the sanitizers). scripts/test builds so; the presets
# keep the build's flags throughout.
if(ZLV_UNOPTIMISED_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(ZLV_TEST_SOURCE_OPTIONS -Og)
elseif(ZLV_UNOPTIMISED_TESTS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ZLV_TEST_SOURCE_OPTIONS -O0)
else()
    set(ZLV_TEST_SOURCE_OPTIONS "")
endif()

if(ZLV_GTEST_SOURCE_DIR)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ZLV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(target IN ITEMS gtest gtest_main)
        target_compile_options(${target} PRIVATE ${ZLV_TEST_SOURCE_OPTIONS})
    endforeach()
    # GoogleTest's own build names its targets GTest::gtest and GTest::gtest_main.
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# With ZLV_TEST_PCH GoogleTest and the standard headers most test programs
# include are compiled once, into a precompiled header every test
# program's own sources start with (about 0.4 s less a file with either
# compiler). Made by a target of no macros of its own, since GCC takes
# the header only where each macro it was made with is defined alike; the
# sources of the code under test that a test program compiles itself skip
# it. ccache cannot share a compile that reads a precompiled header with
# another build (the header's bytes differ from build to build), so
# scripts/test sets it only in the builds that share none.
if(ZLV_TEST_PCH)
    set(ZLV_TEST_PCH_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/zlv_test_pch.cpp)
    file(WRITE ${ZLV_TEST_PCH_SOURCE} "")
    add_library(zlv_test_pch STATIC ${ZLV_TEST_PCH_SOURCE})
    target_link_libraries(zlv_test_pch PRIVATE GTest::gtest)
    target_compile_options(zlv_test_pch PRIVATE ${ZLV_TEST_SOURCE_OPTIONS})
    target_precompile_headers(zlv_test_pch PRIVATE <gtest/gtest.h> <algorithm> <cstring> <filesystem>
        <fstream> <memory> <ostream> <sstream> <string> <vector>)
endif()

# The plug-in as this platform's host loads it.
if(WIN32)
    set(ZLV_PLUGIN_TARGET zelvane_win)
else()
    set(ZLV_PLUGIN_TARGET zelvane_lin)
endif()
# Tests of a Windows build run under Wine, which sees this machine's files
# on drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(ZLV_TEST_PATH_PREFIX "Z:")
else()
    set(ZLV_TEST_PATH_PREFIX "")
endif()
set(ZLV_TEST_DATA_DIR "${ZLV_TEST_PATH_PREFIX}${CMAKE_CURRENT_SOURCE_DIR}/data")

# The plug-in file the tests that load one load, named at run time, never
# when they are compiled: zlvtest::pluginPath() (TestPlugin.h) gives the
# file in the environment variable ZLV_TEST_PLUGIN when it is set (the test
# presets over a build set it to a file another build made: the shipped
# lin.xpl and win.xpl, the Mac files), otherwise the plug-in this build
# makes; zlvtest::pluginIsMachO() tells a Mac file by its first bytes. So
# one build of the suite runs on every file of its platform.
add_library(zlv_test_plugin_path STATIC TestPlugin.cpp)
target_compile_definitions(zlv_test_plugin_path PRIVATE
    ZLV_BUILT_PLUGIN="${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:${ZLV_PLUGIN_TARGET}>"
    ZLV_TEST_PATH_PREFIX="${ZLV_TEST_PATH_PREFIX}")

# A build that only runs the plug-in-level tests on a file made elsewhere
# (the arm64 host, which runs only the Mac file's arm64 slice) builds only
# the programs that load a plug-in and leaves out the rest of the suite.
option(ZLV_TESTS_PLUGIN_LEVEL_ONLY "Build only the tests that load a plug-in (to run them on a file given at run time)" OFF)

# The SDK functions the plug-in imports, with their versions.
if(WIN32)
    zlv_sdk_imports_check($<TARGET_FILE:zelvane_win> "OBJDUMP=${ZLV_MINGW_OBJDUMP}")
elseif(NOT ZLV_TESTS_PLUGIN_LEVEL_ONLY)
    zlv_sdk_imports_check($<TARGET_FILE:zelvane_lin> "OBJDUMP=objdump")
endif()

# zelvane-sim as the tests start it through the shell. A build for another
# CPU is started under its emulator, by a script the build writes beside
# the program (which it names by its own folder, so that no quote or space
# in the build folder's name needs quoting in it); the Windows build's
# tests run under Wine, which starts it itself.
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " ZLV_EMULATOR_LINE)
    set(ZLV_SIM_FOR_TESTS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/zelvane-sim-emulated)
    file(GENERATE OUTPUT ${ZLV_SIM_FOR_TESTS}
        CONTENT "#!/bin/sh\nexec ${ZLV_EMULATOR_LINE} \"$(dirname \"$0\")/$<TARGET_FILE_NAME:zelvane-sim>\" \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
else()
    set(ZLV_SIM_FOR_TESTS "${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:zelvane-sim>")
endif()

# zlv_test_plugin(NAME SOURCE): a plug-in of the tests' own, built as the
# simulator loads one (NAME.xpl, nothing visible but its entry points),
# against our SDK declarations.
function(zlv_test_plugin name source)
    add_library(${name} MODULE ${source})
    target_link_libraries(${name} PRIVATE zlv_sdk $<$<BOOL:${WIN32}>:zlv_xplm_import>)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".xpl"
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# zlv_test(NAME SOURCES... [LIBS libs...] [DEFINES defs...]
#          [LOADS_PLUGIN | READS_MAC_FILE] [PROPERTIES test properties...])
# LOADS_PLUGIN: the test loads the plug-in, whose SDK calls the test program
# provides, from the file zlvtest::pluginPath() names (above); its cases
# carry the label "plugin", which the test presets that run the suite on a
# file made elsewhere select. READS_MAC_FILE: the same for a test that needs
# a Mac file, which only the Mac files' test presets name; its label is
# "macho", which the others leave out.
function(zlv_test name)
    cmake_parse_arguments(T "LOADS_PLUGIN;READS_MAC_FILE" "" "LIBS;DEFINES;PROPERTIES" ${ARGN})
    if(ZLV_TESTS_PLUGIN_LEVEL_ONLY AND NOT T_LOADS_PLUGIN AND NOT T_READS_MAC_FILE)
        return()
    endif()
    foreach(source IN LISTS T_UNPARSED_ARGUMENTS)
        if(NOT IS_ABSOLUTE ${source})
            set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${ZLV_TEST_SOURCE_OPTIONS}")
        else()
            set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
    if(T_LOADS_PLUGIN)
        list(APPEND T_PROPERTIES LABELS plugin)
    elseif(T_READS_MAC_FILE)
        list(APPEND T_PROPERTIES LABELS macho)
        set(T_LOADS_PLUGIN ON)
    endif()
    add_executable(${name} ${T_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
    target_compile_definitions(${name} PRIVATE ${T_DEFINES}
        ZLV_TEST_DATA="${ZLV_TEST_DATA_DIR}")
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    if(TARGET zlv_test_pch)
        target_precompile_headers(${name} REUSE_FROM zlv_test_pch)
    endif()
    if(T_LOADS_PLUGIN)
        target_link_libraries(${name} PRIVATE zlv_host zlv_test_plugin_path)
        set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
        add_dependencies(${name} ${ZLV_PLUGIN_TARGET})
    endif()
    if(CMAKE_CROSSCOMPILING)
        # One start of the emulator a program, rather than one a case.
        add_test(NAME ${name} COMMAND ${name})
        if(T_PROPERTIES)
            set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
        endif()
    elseif(T_PROPERTIES)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# The layers include only where they may.
if(NOT ZLV_TESTS_PLUGIN_LEVEL_ONLY)
    add_test(NAME include_directions
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_include_directions.cmake)
    # Only the SDK's headers declare the SDK functions, only the host defines
    # them.
    add_test(NAME sdk_declarations
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_sdk_declarations.cmake)
endif()

# --- plug-in code linked straight against the simulated host -------------
zlv_test(test_stepping test_stepping.cpp LIBS zlv_plugin_core zlv_host)
zlv_test(test_hotkeys test_hotkeys.cpp LIBS zlv_plugin_core zlv_host)
zlv_test(test_commands test_commands.cpp LIBS zlv_plugin_core zlv_host)
zlv_test(test_setup_table test_setup_table.cpp LIBS zlv_plugin_core zlv_host)
zlv_test(test_key_tables test_key_tables.cpp LIBS zlv_plugin_core zlv_host)

zlv_test(test_line_reader test_line_reader.cpp ${PROJECT_SOURCE_DIR}/setup/ZLV_LineReader.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupSource.cpp LIBS zlv_sdk)
zlv_test(test_setup_source test_setup_source.cpp ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupSource.cpp)
zlv_test(test_number test_number.cpp ${PROJECT_SOURCE_DIR}/setup/ZLV_Number.cpp)
zlv_test(test_setup_entries test_setup_entries.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupEntries.cpp ${PROJECT_SOURCE_DIR}/setup/ZLV_LineReader.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupSource.cpp)

# The setup-file path forms, each built as its platform builds it, against
# the simulated host, which hands out whatever root a case names.
foreach(form IN ITEMS windows:1 mac:2 linux:3 mac64:4)
    string(REPLACE ":" ";" parts ${form})
    list(GET parts 0 name)
    list(GET parts 1 value)
    zlv_test(test_setup_path_${name} test_setup_path.cpp
        ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupPath.cpp ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupSource.cpp
        LIBS zlv_host DEFINES ZLV_PATH_FORM=${value})
    if(name STREQUAL "mac" AND TARGET test_setup_path_${name})
        target_link_libraries(test_setup_path_${name} PRIVATE zlv_corefoundation)
    endif()
endforeach()

zlv_test(test_corefoundation test_corefoundation.cpp LIBS zlv_corefoundation)

# --- the simulated host ---------------------------------------------------
zlv_test(test_host test_host.cpp LOADS_PLUGIN)
if(TARGET zlv_macho)
    zlv_test(test_macho_reader test_macho_reader.cpp LIBS zlv_macho)
endif()

# --- the built plug-in loaded into the simulated host, as a user runs it --

# The host's Mach-O loader on the Mac file given, and on copies spoilt one
# way each: in the Mac forms' builds, whose hosts run the Mac files.
if(ZLV_PLUGIN_MAC_FORM AND NOT WIN32 AND NOT APPLE)
    zlv_test(test_macho_loader test_macho_loader.cpp READS_MAC_FILE
        DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}")
    add_dependencies(test_macho_loader zelvane-sim)
endif()

# A plug-in that leaves its registrations behind, to prove the host sees it.
zlv_test_plugin(zlv_leaky_plugin plugins/leaky_plugin.cpp)

zlv_test(test_plugin_lifecycle test_plugin_lifecycle.cpp LOADS_PLUGIN
    DEFINES ZLV_LEAKY_PLUGIN_PATH="${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:zlv_leaky_plugin>")
add_dependencies(test_plugin_lifecycle zlv_leaky_plugin)
zlv_test(test_publication test_publication.cpp LOADS_PLUGIN)
zlv_test(test_flights test_flights.cpp LOADS_PLUGIN)
zlv_test(test_plugin_admin test_plugin_admin.cpp LOADS_PLUGIN)
zlv_test(test_other_plugin test_other_plugin.cpp LOADS_PLUGIN)
# The 32-bit Mac form never asks for native paths (its paths are HFS).
zlv_test(test_sdk_versions test_sdk_versions.cpp LOADS_PLUGIN
    DEFINES ZLV_SOURCE_DIR="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}"
            $<$<BOOL:${ZLV_PLUGIN_USES_COREFOUNDATION}>:ZLV_TEST_PLUGIN_HFS_PATHS=1>)
zlv_test(test_reload test_reload.cpp LOADS_PLUGIN LIBS zlv_tools)
zlv_test(test_aircraft test_aircraft.cpp LOADS_PLUGIN
    DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}")
add_dependencies(test_aircraft zelvane-sim)
zlv_test(test_setup_fixtures test_setup_fixtures.cpp LOADS_PLUGIN LIBS zlv_tools)
# A decimal-comma locale for the sample file to be read in: Windows has
# German built in; on Linux it is generated into the build, where LOCPATH
# points the C library, so nothing outside the build is changed.
if(WIN32)
    set(ZLV_DECIMAL_COMMA_LOCALE "German_Germany.1252")
    set(ZLV_LOCALE_ENVIRONMENT "")
else()
    find_program(ZLV_LOCALEDEF localedef REQUIRED)
    set(ZLV_DECIMAL_COMMA_LOCALE "de_DE.UTF-8")
    set(ZLV_LOCALES_DIR ${CMAKE_CURRENT_BINARY_DIR}/locales)
    add_custom_command(OUTPUT ${ZLV_LOCALES_DIR}/${ZLV_DECIMAL_COMMA_LOCALE}/LC_NUMERIC
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZLV_LOCALES_DIR}
        COMMAND ${ZLV_LOCALEDEF} -i de_DE -f UTF-8 ${ZLV_LOCALES_DIR}/${ZLV_DECIMAL_COMMA_LOCALE}
        COMMENT "Generating the ${ZLV_DECIMAL_COMMA_LOCALE} locale for the tests"
        VERBATIM)
    add_custom_target(zlv_test_locales ALL
        DEPENDS ${ZLV_LOCALES_DIR}/${ZLV_DECIMAL_COMMA_LOCALE}/LC_NUMERIC)
    set(ZLV_LOCALE_ENVIRONMENT ENVIRONMENT LOCPATH=${ZLV_LOCALES_DIR})
endif()
zlv_test(test_sample test_sample.cpp LOADS_PLUGIN LIBS zlv_tools
    DEFINES ZLV_SAMPLE_SETUP="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/sample/Zelvane.ini"
            ZLV_DECIMAL_COMMA_LOCALE="${ZLV_DECIMAL_COMMA_LOCALE}"
    PROPERTIES ${ZLV_LOCALE_ENVIRONMENT})
if(TARGET zlv_test_locales)
    add_dependencies(test_sample zlv_test_locales)
endif()
zlv_test(test_no_interval test_no_interval.cpp LOADS_PLUGIN)

# A folder named outside the ANSI code page, with native paths and without.
# The 32-bit Mac form never asks for them; its colon path comes from this
# host in UTF-8, where the simulator's is Mac Roman, so it is left out here.
if(NOT ZLV_PLUGIN_USES_COREFOUNDATION)
    zlv_test(test_native_paths test_native_paths.cpp LOADS_PLUGIN
        DEFINES $<$<STREQUAL:${ZLV_PATH_FORM},MAC64>:ZLV_TEST_PLUGIN_FORM_MAC64=1>)
endif()

# Reliability drills: the built plug-in through long sessions (the bad
# inputs have their own, below). Each is bounded well under a minute, under
# the sanitizers too.
# Where the host can count heap use (by standing in front of the C library's
# allocator, hence not on Windows) the drills count the plug-in's, and a
# plug-in that takes heap in its callbacks proves the count sees it.
set(ZLV_DRILL_SOURCES test_drill_lifecycle.cpp test_drill_soak.cpp)
set(ZLV_DRILL_LIBS zlv_tools)
# The 32-bit Mac form's start-up takes Core Foundation's heap besides its own.
set(ZLV_DRILL_FORM_DEFINES $<$<BOOL:${ZLV_PLUGIN_USES_COREFOUNDATION}>:ZLV_TEST_PLUGIN_USES_COREFOUNDATION=1>)
set(ZLV_DRILL_DEFINES ZLV_SAMPLE_SETUP="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/sample/Zelvane.ini"
    ${ZLV_DRILL_FORM_DEFINES})
if(NOT WIN32)
    zlv_test_plugin(zlv_allocating_plugin plugins/allocating_plugin.cpp)
    list(APPEND ZLV_DRILL_SOURCES test_drill_heap.cpp)
    list(APPEND ZLV_DRILL_LIBS zlv_counting_allocator)
    list(APPEND ZLV_DRILL_DEFINES ZLV_ALLOCATING_PLUGIN_PATH="$<TARGET_FILE:zlv_allocating_plugin>")
endif()
zlv_test(test_drills ${ZLV_DRILL_SOURCES}
    LOADS_PLUGIN LIBS ${ZLV_DRILL_LIBS} DEFINES ${ZLV_DRILL_DEFINES}
    PROPERTIES TIMEOUT 120)
if(TARGET zlv_allocating_plugin)
    add_dependencies(test_drills zlv_allocating_plugin)
endif()

# The bad-inputs drill on every build, Windows too: what differs between
# the platforms' file handling shows there. Its devices are reached through
# links the build makes, so that the Windows build under Wine meets them as
# well; the heap is counted only where the counting allocator can be linked.
set(ZLV_DEVICE_ROOTS ${CMAKE_CURRENT_BINARY_DIR}/device-roots)
foreach(device IN ITEMS zero urandom)
    file(MAKE_DIRECTORY ${ZLV_DEVICE_ROOTS}/${device}/Resources/plugins/Zelvane)
    file(CREATE_LINK /dev/${device} ${ZLV_DEVICE_ROOTS}/${device}/Resources/plugins/Zelvane/Zelvane.ini
         SYMBOLIC)
endforeach()
if(WIN32)
    set(ZLV_DRILL_HEAP_COUNTING "")
else()
    set(ZLV_DRILL_HEAP_COUNTING zlv_counting_allocator)
endif()
zlv_test(test_drill_bad_inputs test_drill_bad_inputs.cpp
    LOADS_PLUGIN LIBS zlv_tools ${ZLV_DRILL_HEAP_COUNTING}
    DEFINES ZLV_DEVICE_ROOTS="${ZLV_TEST_PATH_PREFIX}${ZLV_DEVICE_ROOTS}" ${ZLV_DRILL_FORM_DEFINES}
    PROPERTIES TIMEOUT 120)

if(WIN32)
    find_program(ZLV_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
    zlv_win_plugin_check(${ZLV_OBJDUMP})
    # Its version resource, as Windows reads it for the file's properties.
    zlv_test(test_version_resource test_version_resource.cpp LIBS version
        DEFINES ZLV_WIN_PLUGIN_PATH="${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:zelvane_win>"
                ZLV_VERSION="${PROJECT_VERSION}")
    add_dependencies(test_version_resource zelvane_win)
endif()

if(NOT WIN32 AND NOT ZLV_TESTS_PLUGIN_LEVEL_ONLY)
    add_test(NAME developer_scripts
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts.sh ${PROJECT_SOURCE_DIR})
    add_test(NAME developing_commands
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_developing.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    # The suite's longest test (its Wine calls) starts first, beside the
    # others, rather than last: a fresh build's ctest has no times yet and
    # otherwise runs the tests in the order they are declared.
    set_tests_properties(developer_scripts PROPERTIES COST 1000)
endif()
# The installed plug-in, run by this build's installed zelvane-sim (under the
# emulator where there is one): this build's, or, with ZLV_TEST_PLUGIN set,
# that file installed from the build that made it (label "installed", which
# the Mac files' test presets select).
if(WIN32)
    set(ZLV_INSTALLED_RUN win.xpl "${CMAKE_CROSSCOMPILING_EMULATOR}" "${ZLV_TEST_PATH_PREFIX}")
    set(ZLV_INSTALLED_TOOLS_RUN "${CMAKE_CROSSCOMPILING_EMULATOR}" "${ZLV_TEST_PATH_PREFIX}")
else()
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " ZLV_INSTALLED_EMULATOR)
    set(ZLV_INSTALLED_RUN lin.xpl "${ZLV_INSTALLED_EMULATOR}")
endif()
add_test(NAME installed_plugin_runs_from_the_plugins_folder
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installed_plugin.sh ${CMAKE_BINARY_DIR}
            ${PROJECT_SOURCE_DIR}/sample/Zelvane.ini ${ZLV_INSTALLED_RUN})
set_tests_properties(installed_plugin_runs_from_the_plugins_folder PROPERTIES LABELS installed)
if(NOT ZLV_TESTS_PLUGIN_LEVEL_ONLY)
    add_test(NAME installed_tools_run_on_their_own
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installed_tools.sh ${CMAKE_BINARY_DIR}
                ${PROJECT_SOURCE_DIR}/sample/Zelvane.ini ${ZLV_INSTALLED_TOOLS_RUN})
endif()

# zelvane-sim's author's tools, in-process and as the program; on Windows
# under Wine as well, apart from live, which needs a terminal.
#
# The JSON reader the check's tests read --json with is header-only; a cross
# build reaches Debian's copy through a folder that holds it alone, since
# the build machine's /usr/include would shadow the target's C library.
if(CMAKE_CROSSCOMPILING)
    find_file(ZLV_NLOHMANN_JSON_DIR nlohmann PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(ZLV_NLOHMANN_JSON_ROOT ${CMAKE_BINARY_DIR}/nlohmann-json)
    file(MAKE_DIRECTORY ${ZLV_NLOHMANN_JSON_ROOT})
    file(CREATE_LINK ${ZLV_NLOHMANN_JSON_DIR} ${ZLV_NLOHMANN_JSON_ROOT}/nlohmann SYMBOLIC)
    add_library(zlv_nlohmann_json INTERFACE)
    target_include_directories(zlv_nlohmann_json SYSTEM INTERFACE ${ZLV_NLOHMANN_JSON_ROOT})
else()
    find_package(nlohmann_json 3 REQUIRED)
    add_library(zlv_nlohmann_json INTERFACE)
    target_link_libraries(zlv_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
endif()
# zelvane-sim as its users run it: scripts, transcripts, errors.
zlv_test(test_zelvane_sim test_zelvane_sim.cpp LOADS_PLUGIN
    DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}"
            ZLV_LEAKY_PLUGIN_PATH="${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:zlv_leaky_plugin>"
            ZLV_VERSION="${PROJECT_VERSION}"
            ZLV_AUTHORS_DOC="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/docs/authors.md")
add_dependencies(test_zelvane_sim zelvane-sim zlv_leaky_plugin)

# The suggestion helper, alone.
zlv_test(test_suggest test_suggest.cpp LIBS zlv_tools)
zlv_test(test_decimal_text test_decimal_text.cpp LIBS zlv_tools)
zlv_test(test_check test_check.cpp test_check_aircraft.cpp LOADS_PLUGIN LIBS zlv_tools zlv_nlohmann_json
    DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}"
            ZLV_LEAKY_PLUGIN_PATH="${ZLV_TEST_PATH_PREFIX}$<TARGET_FILE:zlv_leaky_plugin>"
            ZLV_SAMPLE_SETUP="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/sample/Zelvane.ini"
            ZLV_AUTHORS_DOC="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/docs/authors.md"
            ZLV_PILOTS_DOC="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/docs/pilots.md")
add_dependencies(test_check zelvane-sim zlv_leaky_plugin)

# A plug-in with only a reload command, which counts its reloads, for live's
# watcher and r.
zlv_test_plugin(zlv_reloading_plugin plugins/reloading_plugin.cpp)

zlv_test(test_plot test_plot.cpp LOADS_PLUGIN
    DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}"
            ZLV_DEMO_SVG="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/docs/demo.svg"
            ZLV_AUTHORS_DOC="${ZLV_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/docs/authors.md")
add_dependencies(test_plot zelvane-sim)

zlv_test(test_drill_tools test_drill_tools.cpp LIBS zlv_test_plugin_path
    DEFINES ZLV_SIM_PATH="${ZLV_SIM_FOR_TESTS}")
# It tries the tools, not the plug-in's bytes: not in a build that only runs
# the plug-in-level tests on a file made elsewhere, nor in a test preset
# that runs them on one (it has no label "plugin").
if(TARGET test_drill_tools)
    add_dependencies(test_drill_tools zelvane-sim ${ZLV_PLUGIN_TARGET})
endif()

# live exists only where the terminal library does.
if(TARGET zlv_terminal_keys AND NOT CMAKE_CROSSCOMPILING)
    zlv_test(test_terminal_keys test_terminal_keys.cpp LIBS zlv_terminal_keys)
    zlv_test(test_live test_live.cpp LOADS_PLUGIN
        DEFINES ZLV_SIM_PATH="$<TARGET_FILE:zelvane-sim>"
                ZLV_RELOADING_PLUGIN_PATH="$<TARGET_FILE:zlv_reloading_plugin>")
    add_dependencies(test_live zelvane-sim zlv_reloading_plugin)
endif()
