# A shipped Linux or Windows build makes the plug-in alone; its suite reads
# the file. (The tests that load the plug-in also run on the shipped file:
# the test preset shipped-lin runs the default build's on it, through
# ZLV_TEST_PLUGIN, in suite.cmake.)
if(WIN32)
    zlv_shipped_file_checks($<TARGET_FILE:zelvane_win> "OBJDUMP=${ZLV_MINGW_OBJDUMP}")
    zlv_sdk_imports_check($<TARGET_FILE:zelvane_win> "OBJDUMP=${ZLV_MINGW_OBJDUMP}")
    zlv_win_plugin_check(${ZLV_MINGW_OBJDUMP})
else()
    find_program(ZLV_OBJDUMP NAMES objdump REQUIRED)
    zlv_shipped_file_checks($<TARGET_FILE:zelvane_lin> "OBJDUMP=${ZLV_OBJDUMP}")
    zlv_sdk_imports_check($<TARGET_FILE:zelvane_lin> "OBJDUMP=${ZLV_OBJDUMP}")
    # It loads on every Linux with glibc 2.17 or later.
    add_test(NAME lin_plugin_needs_glibc_2_17_at_most
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_shipped_file.sh glibc $<TARGET_FILE:zelvane_lin>)
    set_tests_properties(lin_plugin_needs_glibc_2_17_at_most PROPERTIES
        ENVIRONMENT "OBJDUMP=${ZLV_OBJDUMP}")
endif()
