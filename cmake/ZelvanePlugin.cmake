# The plug-in: one set of sources, compiled once as position-independent
# objects, linked into the plug-in library the host loads and into a static
# library that tests link straight against the simulated host.

set(ZLV_PLUGIN_SOURCES
    ${PROJECT_SOURCE_DIR}/shell/Zelvane.cpp
    ${PROJECT_SOURCE_DIR}/shell/ZLV_Reload.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Items.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Commands.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_HotkeyClass.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Hotkeys.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Publish.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_KeyTables.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_LineReader.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_Number.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupEntries.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupFile.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupPath.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupSource.cpp
)

# One include root: an include names the folder it reaches into
# ("items/ZLV_Items.h"), and the plug-in reaches only into its own three
# folders and the platform's declarations. What the build generates from
# the sources (the version) sits in a second root of the same shape.
set(ZLV_PLUGIN_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/shell/ZLV_Version.h.in
    ${ZLV_PLUGIN_GENERATED}/shell/ZLV_Version.h @ONLY)
set(ZLV_PLUGIN_INCLUDES ${PROJECT_SOURCE_DIR} ${ZLV_PLUGIN_GENERATED})

add_library(zlv_sdk INTERFACE)
if(ZLV_XPLM_SDK_DIR)
    # The simulator's SDK wants to be told the platform and the API level.
    target_include_directories(zlv_sdk INTERFACE ${ZLV_XPLM_SDK_DIR}/CHeaders/XPLM)
    target_compile_definitions(zlv_sdk INTERFACE XPLM200=1 XPLM210=1
        $<IF:$<PLATFORM_ID:Windows>,IBM=1,$<IF:$<PLATFORM_ID:Darwin>,APL=1,LIN=1>>)
else()
    target_include_directories(zlv_sdk INTERFACE ${PROJECT_SOURCE_DIR}/sdk)
endif()
# What code that defines the SDK functions (the simulated host's library)
# compiles with, whichever declarations it builds against: ours know such
# code by XPLM_HOST_BUILD, the simulator's own headers by XPLM, as when their
# own library is built. Everything else imports the functions.
set(ZLV_XPLM_PROVIDER_DEFINITIONS XPLM_HOST_BUILD=1 XPLM=1)

# The cross build of the 64-bit Mac plug-in makes that file alone.
if(ZLV_MAC_CROSS)
    include(${CMAKE_CURRENT_LIST_DIR}/ZelvaneMacCross.cmake)
    return()
endif()
# So does the 32-bit one's, with its mender.
if(ZLV_MAC_I386)
    include(${CMAKE_CURRENT_LIST_DIR}/ZelvaneMacI386.cmake)
    return()
endif()

add_library(zlv_plugin_obj OBJECT ${ZLV_PLUGIN_SOURCES})
target_include_directories(zlv_plugin_obj PUBLIC ${ZLV_PLUGIN_INCLUDES})
target_link_libraries(zlv_plugin_obj PUBLIC zlv_sdk)

# The setup-file path form follows the target unless the build asks for
# another. The 32-bit Mac form converts its path with Core Foundation: the real
# framework on a Mac, our stand-in anywhere else.
if(ZLV_PATH_FORM)
    target_compile_definitions(zlv_plugin_obj PUBLIC ZLV_PATH_FORM=ZLV_PATH_FORM_${ZLV_PATH_FORM})
endif()
if(ZLV_PATH_FORM STREQUAL "MAC" OR (NOT ZLV_PATH_FORM AND APPLE AND CMAKE_SIZEOF_VOID_P EQUAL 4))
    set(ZLV_PLUGIN_USES_COREFOUNDATION ON)
endif()
# A Mac form, 32 or 64 bits, wants a host that names its root the Mac's way.
if(ZLV_PATH_FORM MATCHES "^MAC" OR (NOT ZLV_PATH_FORM AND APPLE))
    set(ZLV_PLUGIN_MAC_FORM ON)
endif()
# Our stand-in for the parts of Core Foundation the Mac path conversion uses,
# part of the platform we build against beside our SDK declarations.
if(NOT APPLE)
    add_library(zlv_corefoundation STATIC ${PROJECT_SOURCE_DIR}/corefoundation/CoreFoundation.cpp)
    target_include_directories(zlv_corefoundation PUBLIC ${PROJECT_SOURCE_DIR}/corefoundation)
    set_target_properties(zlv_corefoundation PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)
endif()
add_library(zlv_plugin_platform INTERFACE)
if(ZLV_PLUGIN_USES_COREFOUNDATION)
    if(APPLE)
        target_link_libraries(zlv_plugin_platform INTERFACE "-framework CoreFoundation")
    else()
        target_link_libraries(zlv_plugin_platform INTERFACE zlv_corefoundation)
        target_include_directories(zlv_plugin_obj PRIVATE ${PROJECT_SOURCE_DIR}/corefoundation)
    endif()
endif()
set_target_properties(zlv_plugin_obj PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(zlv_plugin_obj PRIVATE -fno-exceptions -fno-rtti ${ZLV_WINDOWS_H_FIRST})

# Plug-in code linked into tests, beside the simulated host.
add_library(zlv_plugin_core STATIC $<TARGET_OBJECTS:zlv_plugin_obj>)
target_include_directories(zlv_plugin_core PUBLIC ${ZLV_PLUGIN_INCLUDES})
target_link_libraries(zlv_plugin_core PUBLIC zlv_sdk zlv_plugin_platform)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # lin.xpl: exports the five entry points and nothing else, and leaves the
    # SDK functions for the host process to provide when it loads it.
    add_library(zelvane_lin MODULE $<TARGET_OBJECTS:zlv_plugin_obj>)
    target_link_libraries(zelvane_lin PRIVATE zlv_plugin_platform)
    set_target_properties(zelvane_lin PROPERTIES PREFIX "" OUTPUT_NAME "lin" SUFFIX ".xpl")
    target_link_options(zelvane_lin PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/shell/exports.map
        -Wl,--as-needed)
    set_property(TARGET zelvane_lin APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/shell/exports.map)
endif()

if(WIN32)
    # win.xpl imports every SDK function by name from the simulator's
    # XPLM_64.dll, through an import library made from our own list.
    find_program(ZLV_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    set(ZLV_XPLM_IMPORT_LIB ${CMAKE_BINARY_DIR}/sdk/libXPLM_64.a)
    add_custom_command(OUTPUT ${ZLV_XPLM_IMPORT_LIB}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sdk
        COMMAND ${ZLV_DLLTOOL} -d ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def -l ${ZLV_XPLM_IMPORT_LIB}
        DEPENDS ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def
        COMMENT "Import library for XPLM_64.dll"
        VERBATIM)
    add_custom_target(zlv_xplm_import_lib DEPENDS ${ZLV_XPLM_IMPORT_LIB})
    add_library(zlv_xplm_import UNKNOWN IMPORTED)
    set_target_properties(zlv_xplm_import PROPERTIES IMPORTED_LOCATION ${ZLV_XPLM_IMPORT_LIB})
    add_dependencies(zlv_xplm_import zlv_xplm_import_lib)

    # Its version resource, which Windows shows in the file's properties.
    enable_language(RC)
    configure_file(${PROJECT_SOURCE_DIR}/shell/Zelvane.rc.in
        ${ZLV_PLUGIN_GENERATED}/shell/Zelvane.rc @ONLY)
    add_library(zelvane_win MODULE $<TARGET_OBJECTS:zlv_plugin_obj>
        ${ZLV_PLUGIN_GENERATED}/shell/Zelvane.rc)
    set_target_properties(zelvane_win PROPERTIES PREFIX "" OUTPUT_NAME "win" SUFFIX ".xpl")
    target_link_libraries(zelvane_win PRIVATE zlv_plugin_platform zlv_xplm_import)
endif()

if(APPLE)
    # 64/mac.xpl: one universal bundle, x86_64 and arm64 (CMAKE_OSX_ARCHITECTURES,
    # set before the project in CMakeLists.txt), for the 64-bit simulators. Its
    # SDK functions bind by name to the simulator's XPLM framework, as the
    # cross build's do (ZelvaneMacCross.cmake): to the SDK's own framework
    # when ZLV_XPLM_SDK_DIR gives it, else to the text stub made from
    # sdk/XPLM_64.def with the framework's install name. The linker signs
    # the arm64 slice ad hoc, as Apple Silicon requires.
    add_library(zelvane_mac64 MODULE $<TARGET_OBJECTS:zlv_plugin_obj>)
    set_target_properties(zelvane_mac64 PROPERTIES PREFIX "" OUTPUT_NAME "mac" SUFFIX ".xpl"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/64)
    target_link_options(zelvane_mac64 PRIVATE
        -exported_symbols_list ${PROJECT_SOURCE_DIR}/shell/exports.mac)
    set_property(TARGET zelvane_mac64 APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/shell/exports.mac)
    if(ZLV_XPLM_SDK_DIR)
        target_link_libraries(zelvane_mac64 PRIVATE ${ZLV_XPLM_SDK_DIR}/Libraries/Mac/XPLM.framework)
    else()
        set(ZLV_MAC_XPLM_STUB ${CMAKE_BINARY_DIR}/sdk/XPLM.tbd)
        add_custom_command(OUTPUT ${ZLV_MAC_XPLM_STUB}
            COMMAND ${CMAKE_COMMAND} -DDEF=${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def
                    -DOUTPUT=${ZLV_MAC_XPLM_STUB} -P ${PROJECT_SOURCE_DIR}/cmake/MakeXplmStub.cmake
            DEPENDS ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def ${PROJECT_SOURCE_DIR}/cmake/MakeXplmStub.cmake
            COMMENT "Text stub of the XPLM framework for the Mac plug-in"
            VERBATIM)
        add_custom_target(zlv_mac_xplm_stub DEPENDS ${ZLV_MAC_XPLM_STUB})
        add_dependencies(zelvane_mac64 zlv_mac_xplm_stub)
        target_link_libraries(zelvane_mac64 PRIVATE ${ZLV_MAC_XPLM_STUB})
        set_property(TARGET zelvane_mac64 APPEND PROPERTY LINK_DEPENDS ${ZLV_MAC_XPLM_STUB})
    endif()

    if(ZLV_MAC_32)
        # mac.xpl: 32-bit Intel, for the 32-bit simulators, with the Mac path
        # form and Core Foundation for its conversion. Current Mac compilers
        # cannot make i386 code, hence the option; the mac32 preset checks
        # this form on our Linux machines.
        add_library(zlv_plugin_mac32_obj OBJECT ${ZLV_PLUGIN_SOURCES})
        target_include_directories(zlv_plugin_mac32_obj PRIVATE ${ZLV_PLUGIN_INCLUDES})
        target_link_libraries(zlv_plugin_mac32_obj PRIVATE zlv_sdk)
        target_compile_definitions(zlv_plugin_mac32_obj PRIVATE ZLV_PATH_FORM=ZLV_PATH_FORM_MAC)
        target_compile_options(zlv_plugin_mac32_obj PRIVATE -fno-exceptions -fno-rtti)
        set(ZLV_MAC_32_OPTIONS -mmacosx-version-min=${ZLV_MAC_32_MINIMUM})
        target_compile_options(zlv_plugin_mac32_obj PRIVATE ${ZLV_MAC_32_OPTIONS})
        set_target_properties(zlv_plugin_mac32_obj PROPERTIES OSX_ARCHITECTURES i386
            POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

        add_library(zelvane_mac MODULE $<TARGET_OBJECTS:zlv_plugin_mac32_obj>)
        set_target_properties(zelvane_mac PROPERTIES PREFIX "" OUTPUT_NAME "mac" SUFFIX ".xpl"
            OSX_ARCHITECTURES i386)
        target_link_libraries(zelvane_mac PRIVATE "-framework CoreFoundation")
        target_link_options(zelvane_mac PRIVATE ${ZLV_MAC_32_OPTIONS} -undefined dynamic_lookup
            -exported_symbols_list ${PROJECT_SOURCE_DIR}/shell/exports.mac)
    endif()
endif()
