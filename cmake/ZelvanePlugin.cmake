# The plug-in: one set of sources, compiled once as position-independent
# objects, linked into the plug-in library the host loads and into a static
# library that tests link straight against the simulated host.

set(ZLV_PLUGIN_SOURCES
    ${PROJECT_SOURCE_DIR}/shell/Zelvane.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Items.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_HotkeyClass.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Hotkeys.cpp
    ${PROJECT_SOURCE_DIR}/items/ZLV_Publish.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_KeyTables.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_LineReader.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupEntries.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupFile.cpp
    ${PROJECT_SOURCE_DIR}/setup/ZLV_SetupPath.cpp
)

set(ZLV_PLUGIN_INCLUDES
    ${PROJECT_SOURCE_DIR}/shell
    ${PROJECT_SOURCE_DIR}/items
    ${PROJECT_SOURCE_DIR}/setup
)

add_library(zlv_sdk INTERFACE)
if(ZLV_XPLM_SDK_DIR)
    # The simulator's SDK wants to be told the platform and the API level.
    target_include_directories(zlv_sdk INTERFACE ${ZLV_XPLM_SDK_DIR}/CHeaders/XPLM)
    target_compile_definitions(zlv_sdk INTERFACE XPLM200=1 XPLM210=1
        $<IF:$<PLATFORM_ID:Windows>,IBM=1,$<IF:$<PLATFORM_ID:Darwin>,APL=1,LIN=1>>)
else()
    target_include_directories(zlv_sdk INTERFACE ${PROJECT_SOURCE_DIR}/sdk)
endif()

add_library(zlv_plugin_obj OBJECT ${ZLV_PLUGIN_SOURCES})
target_include_directories(zlv_plugin_obj PUBLIC ${ZLV_PLUGIN_INCLUDES})
target_link_libraries(zlv_plugin_obj PUBLIC zlv_sdk)
set_target_properties(zlv_plugin_obj PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_compile_options(zlv_plugin_obj PRIVATE -fno-exceptions -fno-rtti)

# Plug-in code linked into tests, beside the simulated host.
add_library(zlv_plugin_core STATIC $<TARGET_OBJECTS:zlv_plugin_obj>)
target_include_directories(zlv_plugin_core PUBLIC ${ZLV_PLUGIN_INCLUDES})
target_link_libraries(zlv_plugin_core PUBLIC zlv_sdk)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # lin.xpl: exports the five entry points and nothing else, and leaves the
    # SDK functions for the host process to provide when it loads it.
    add_library(zelvane_lin MODULE $<TARGET_OBJECTS:zlv_plugin_obj>)
    set_target_properties(zelvane_lin PROPERTIES PREFIX "" OUTPUT_NAME "lin" SUFFIX ".xpl")
    target_link_options(zelvane_lin PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/shell/exports.map
        -Wl,--as-needed)
    set_property(TARGET zelvane_lin APPEND PROPERTY LINK_DEPENDS
        ${PROJECT_SOURCE_DIR}/shell/exports.map)
endif()
