# The 32-bit Mac plug-in's suite reads the file too, besides the unit tests
# of its mender, a program of this machine.
find_program(ZLV_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
find_program(ZLV_LLVM_NM NAMES llvm-nm-14 llvm-nm REQUIRED)
foreach(check IN ITEMS i386-header i386-exports i386-imports i386-binds i386-pointers i386-stubs)
    add_test(NAME mac_i386_plugin_${check}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_mac_plugin.sh ${check}
                ${ZLV_MAC_I386_PLUGIN} ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def
                ${PROJECT_SOURCE_DIR}/corefoundation/CoreFoundation/CoreFoundation.h ${ZLV_MAC_LIBSYSTEM})
    set_tests_properties(mac_i386_plugin_${check} PROPERTIES ENVIRONMENT
        "LLVM_OBJDUMP=${ZLV_LLVM_OBJDUMP};LLVM_NM=${ZLV_LLVM_NM}")
endforeach()
find_program(ZLV_LLVM_LIPO NAMES llvm-lipo-14 llvm-lipo REQUIRED)
zlv_sdk_imports_check(${ZLV_MAC_I386_PLUGIN} "LLVM_NM=${ZLV_LLVM_NM};LLVM_LIPO=${ZLV_LLVM_LIPO}")
# The linker's own file, before the mender, fails the checks the mends are
# for.
foreach(case IN ITEMS "i386-binds:FAIL: lazy bind of [^ ]+ at [0-9]+ looks in .this-image."
                      "i386-stubs:FAIL: the absolute operand at [0-9]+ is not rebased")
    string(FIND "${case}" ":" colon)
    string(SUBSTRING "${case}" 0 ${colon} check)
    math(EXPR colon "${colon} + 1")
    string(SUBSTRING "${case}" ${colon} -1 expected)
    add_test(NAME mac_i386_unmended_link_fails_${check}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_mac_plugin.sh ${check}
                ${ZLV_MAC_I386_LINKED} ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def
                ${PROJECT_SOURCE_DIR}/corefoundation/CoreFoundation/CoreFoundation.h ${ZLV_MAC_LIBSYSTEM})
    set_tests_properties(mac_i386_unmended_link_fails_${check} PROPERTIES
        ENVIRONMENT "LLVM_OBJDUMP=${ZLV_LLVM_OBJDUMP};LLVM_NM=${ZLV_LLVM_NM}"
        PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
# The file keeps the strict mode of the Mac's loader (the build checks it
# too); the linker's own file does not.
add_test(NAME mac_i386_plugin_strict_mode COMMAND zlv-check-macho ${ZLV_MAC_I386_PLUGIN})
add_test(NAME mac_i386_unmended_link_fails_strict_mode COMMAND zlv-check-macho ${ZLV_MAC_I386_LINKED})
set_tests_properties(mac_i386_unmended_link_fails_strict_mode PROPERTIES
    PASS_REGULAR_EXPRESSION "link: no LC_UUID\n.*link: no LC_LOAD_DYLIB of /usr/lib/libSystem.B.dylib\n.*link: [0-9]+ stubs jump through an absolute address that is not rebased")
# The stand-in's Core Foundation types, as the i386 Mac's compiler sees them.
add_test(NAME corefoundation_types_i386
    COMMAND ${ZLV_MAC_I386_COMPILE} -fsyntax-only -x c++ ${CMAKE_CURRENT_SOURCE_DIR}/CoreFoundationAppleTypes.h)
# The build refuses an object that defines a weak symbol, which the
# i386 linker would send calls to wrongly, and takes a local one.
foreach(form IN ITEMS inline static)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/out-of-line-${form}.o)
    set(define)
    if(form STREQUAL "static")
        set(define -DZLV_STATIC)
    endif()
    add_test(NAME mac_i386_compile_out_of_line_${form}
        COMMAND ${ZLV_MAC_I386_COMPILE} ${define} -c
                ${CMAKE_CURRENT_SOURCE_DIR}/data/macho/out-of-line-inline.cpp -o ${object})
    set_tests_properties(mac_i386_compile_out_of_line_${form} PROPERTIES
        FIXTURES_SETUP mac_i386_out_of_line_${form})
    add_test(NAME mac_i386_weak_definitions_${form}
        COMMAND ${CMAKE_COMMAND} -DNM=${ZLV_MAC_I386_NM} -DOBJECT=${object}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoWeakDefinitions.cmake)
    set_tests_properties(mac_i386_weak_definitions_${form} PROPERTIES
        FIXTURES_REQUIRED mac_i386_out_of_line_${form})
endforeach()
set_tests_properties(mac_i386_weak_definitions_inline PROPERTIES
    PASS_REGULAR_EXPRESSION "weak private external __Z7ZLV_Sumii")
add_test(NAME installed_mac_i386_plugin
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installed_mac_plugin.sh ${CMAKE_BINARY_DIR} mac.xpl)
# The mender's command line replaces nothing but its own output.
add_test(NAME mend_command_line
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mend_command_line.sh $<TARGET_FILE:zlv-mend-macho>
            ${ZLV_MAC_I386_LINKED})

find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(test_macho_mend test_macho_mend.cpp)
target_link_libraries(test_macho_mend PRIVATE zlv_macho_mend GTest::gtest_main)
# Its strict-mode cases start from the linker's own file.
target_compile_definitions(test_macho_mend PRIVATE ZLV_MAC_I386_LINKED_FILE="${ZLV_MAC_I386_LINKED}")
add_dependencies(test_macho_mend zelvane_mac_i386)
gtest_discover_tests(test_macho_mend)
