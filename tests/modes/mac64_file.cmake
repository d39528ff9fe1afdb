# The cross build of the 64-bit Mac plug-in makes nothing that runs here; its
# suite reads the finished universal file with the LLVM tools.
find_program(ZLV_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
find_program(ZLV_LLVM_NM NAMES llvm-nm-14 llvm-nm REQUIRED)
set(ZLV_MAC_TOOLS "LLVM_OBJDUMP=${ZLV_LLVM_OBJDUMP};LLVM_NM=${ZLV_LLVM_NM};LLVM_LIPO=${ZLV_MAC_LIPO}")
foreach(check IN ITEMS slices exports imports signature)
    add_test(NAME mac_plugin_${check}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_mac_plugin.sh ${check}
                ${ZLV_MAC64_PLUGIN} ${PROJECT_SOURCE_DIR}/sdk/XPLM_64.def)
    set_tests_properties(mac_plugin_${check} PROPERTIES ENVIRONMENT "${ZLV_MAC_TOOLS}")
endforeach()
# Each slice's SDK imports with their versions: SDK 2.1 at least.
zlv_sdk_imports_check(${ZLV_MAC64_PLUGIN} "${ZLV_MAC_TOOLS}")
add_test(NAME installed_mac_plugin
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/installed_mac_plugin.sh ${CMAKE_BINARY_DIR})
if(ZLV_SHIPPED)
    zlv_shipped_file_checks(${ZLV_MAC64_PLUGIN} "${ZLV_MAC_TOOLS}")
endif()
