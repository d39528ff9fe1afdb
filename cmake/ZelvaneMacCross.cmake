# 64/mac.xpl cross-built on Linux (toolchain cmake/toolchains/zig-macos.cmake):
# the plug-in's sources compiled once a slice by zig, each slice linked as a
# Mach-O bundle by ld64.lld against zig's libSystem stubs, the two joined into
# one universal file. What a Mac's own compilers would make with
# CMAKE_OSX_ARCHITECTURES "x86_64;arm64" (see ZelvanePlugin.cmake).
#
# A bundle like the 32-bit form's: the SDK functions are left undefined for
# the simulator's process to provide at load (-undefined dynamic_lookup),
# the five entry points are its only exports, and libSystem is the only
# library it loads. Apple Silicon runs only signed code, so the arm64 slice
# is signed ad hoc by the linker.

set(ZLV_MAC_SLICE_FILES "")
foreach(slice IN ITEMS x86_64:x86_64 arm64:aarch64)
    string(REPLACE ":" ";" slice ${slice})
    list(GET slice 0 arch)        # the Mach-O name
    list(GET slice 1 zig_arch)    # zig's name

    add_library(zlv_plugin_mac_${arch} OBJECT ${ZLV_PLUGIN_SOURCES})
    target_include_directories(zlv_plugin_mac_${arch} PRIVATE ${ZLV_PLUGIN_INCLUDES})
    target_link_libraries(zlv_plugin_mac_${arch} PRIVATE zlv_sdk)
    target_compile_definitions(zlv_plugin_mac_${arch} PRIVATE ZLV_PATH_FORM=ZLV_PATH_FORM_MAC64)
    # After the toolchain's own --target, so this one holds.
    target_compile_options(zlv_plugin_mac_${arch} PRIVATE
        --target=${zig_arch}-macos.${ZLV_MAC_MINIMUM} -fno-exceptions -fno-rtti)
    set_target_properties(zlv_plugin_mac_${arch} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)

    if(arch STREQUAL "arm64")
        set(sign -adhoc_codesign)
    else()
        set(sign -no_adhoc_codesign)
    endif()
    set(slice_file ${CMAKE_BINARY_DIR}/mac-slices/${arch}/mac.xpl)
    add_custom_command(OUTPUT ${slice_file}
        COMMAND ${ZLV_MAC_LD64} -arch ${arch} -bundle -undefined dynamic_lookup
                -exported_symbols_list ${PROJECT_SOURCE_DIR}/shell/exports.mac
                -platform_version macos ${ZLV_MAC_MINIMUM} ${ZLV_MAC_MINIMUM}
                ${sign} -o ${slice_file}
                $<TARGET_OBJECTS:zlv_plugin_mac_${arch}> ${ZLV_MAC_LIBSYSTEM}
        DEPENDS $<TARGET_OBJECTS:zlv_plugin_mac_${arch}> ${PROJECT_SOURCE_DIR}/shell/exports.mac
        COMMENT "Linking the ${arch} slice of mac.xpl"
        COMMAND_EXPAND_LISTS VERBATIM)
    list(APPEND ZLV_MAC_SLICE_FILES ${slice_file})
endforeach()

set(ZLV_MAC64_PLUGIN ${CMAKE_BINARY_DIR}/bin/64/mac.xpl)
add_custom_command(OUTPUT ${ZLV_MAC64_PLUGIN}
    COMMAND ${ZLV_MAC_LIPO} -create ${ZLV_MAC_SLICE_FILES} -output ${ZLV_MAC64_PLUGIN}
    DEPENDS ${ZLV_MAC_SLICE_FILES}
    COMMENT "Joining the slices into 64/mac.xpl"
    VERBATIM)
add_custom_target(zelvane_mac64 ALL DEPENDS ${ZLV_MAC64_PLUGIN})
