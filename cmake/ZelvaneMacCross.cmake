# 64/mac.xpl cross-built on Linux (toolchain cmake/toolchains/zig-macos.cmake):
# the plug-in's sources compiled once a slice by Debian's clang-14 against
# the macOS headers the pinned zig package ships, each slice linked as a
# Mach-O bundle by ld64.lld, the two joined into one universal file. What a
# Mac's own compilers would make with CMAKE_OSX_ARCHITECTURES "x86_64;arm64"
# (see ZelvanePlugin.cmake).
#
# The five entry points are its only exports. Its SDK functions bind by name
# to the simulator's XPLM framework, through a text stub made here from
# sdk/XPLM_64.def with the framework's own install name: the simulator opens
# plug-ins with RTLD_LOCAL, so a flat lookup finds XPLM only while it happens
# to be visible, and the SDK asks plug-ins to link against the framework.
# libSystem and XPLM are the only libraries it loads. Apple Silicon runs only
# signed code, so the arm64 slice is signed ad hoc by the linker.
#
# The x86_64 slice asks for macOS 10.12, the older Intel Macs' systems (the
# headers are 11.0's, so the link names 11.0 as the SDK); Apple Silicon
# starts at 11.0, and so does the arm64 slice.

set(ZLV_MAC_XPLM_STUB ${CMAKE_BINARY_DIR}/sdk/XPLM.tbd)
add_custom_command(OUTPUT ${ZLV_MAC_XPLM_STUB}
    COMMAND ${CMAKE_COMMAND} -DDEF=${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def
            -DOUTPUT=${ZLV_MAC_XPLM_STUB} -P ${PROJECT_SOURCE_DIR}/cmake/MakeXplmStub.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def ${PROJECT_SOURCE_DIR}/cmake/MakeXplmStub.cmake
    COMMENT "Text stub of the XPLM framework for the Mac slices"
    VERBATIM)

set(ZLV_MAC_SLICE_FILES "")
# Mach-O name, clang's target, zig's header folder, oldest macOS.
foreach(slice IN ITEMS "x86_64:x86_64-apple-macosx10.12:x86_64-macos.11-none:10.12"
                       "arm64:arm64-apple-macos11.0:aarch64-macos.11-none:11.0")
    string(REPLACE ":" ";" slice ${slice})
    list(GET slice 0 arch)
    list(GET slice 1 target)
    list(GET slice 2 headers)
    list(GET slice 3 minimum)

    add_library(zlv_plugin_mac_${arch} OBJECT ${ZLV_PLUGIN_SOURCES})
    target_include_directories(zlv_plugin_mac_${arch} PRIVATE ${ZLV_PLUGIN_INCLUDES})
    target_link_libraries(zlv_plugin_mac_${arch} PRIVATE zlv_sdk)
    target_compile_definitions(zlv_plugin_mac_${arch} PRIVATE ZLV_PATH_FORM=ZLV_PATH_FORM_MAC64
        _LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS)
    # Only zig's Darwin headers, never the build machine's: C++'s, the
    # compiler's own, then the C library's for this slice's architecture.
    # Each -isystem is joined to its folder, one argument that the folder's
    # spaces or quotes cannot split and that CMake does not fold into
    # another -isystem.
    target_compile_options(zlv_plugin_mac_${arch} PRIVATE
        --target=${target} -nostdinc -nostdinc++
        -isystem${ZLV_ZIG_LIB}/libcxx/include
        -isystem${ZLV_MAC_CLANG_RESOURCES}/include
        -isystem${ZLV_ZIG_LIB}/libc/include/${headers}
        -isystem${ZLV_ZIG_LIB}/libc/include/any-macos.11-any
        -isystem${ZLV_ZIG_LIB}/libc/include/any-macos-any
        -fno-exceptions -fno-rtti)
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
        COMMAND ${ZLV_MAC_LD64} -arch ${arch} -bundle
                -exported_symbols_list ${PROJECT_SOURCE_DIR}/shell/exports.mac
                -platform_version macos ${minimum} ${ZLV_MAC_MINIMUM}
                ${sign} ${ZLV_SHIPPED_MAC_LINK_OPTIONS} -o ${slice_file}
                $<TARGET_OBJECTS:zlv_plugin_mac_${arch}> ${ZLV_MAC_LIBSYSTEM} ${ZLV_MAC_XPLM_STUB}
        DEPENDS $<TARGET_OBJECTS:zlv_plugin_mac_${arch}> ${PROJECT_SOURCE_DIR}/shell/exports.mac
                ${ZLV_MAC_XPLM_STUB}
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
