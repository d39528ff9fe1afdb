cmake_minimum_required(VERSION 3.25)
# Reads win.xpl's import and export tables: the simulator loads it with no
# compiler runtime beside it, so it may import only XPLM_64.dll and Windows'
# own DLLs, and it exports the five entry points and nothing else.
#   cmake -DOBJDUMP=... -DPLUGIN=.../win.xpl -P check_win_plugin.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PLUGIN} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${PLUGIN} failed")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(allowed "XPLM_64.dll;KERNEL32.dll;msvcrt.dll;USER32.dll;ADVAPI32.dll")
set(names "")
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND names ${dll})
    if(NOT dll IN_LIST allowed AND NOT dll MATCHES "^api-ms-win-")
        message(SEND_ERROR "win.xpl imports ${dll}, which the simulator does not provide")
    endif()
endforeach()
if(NOT "XPLM_64.dll" IN_LIST names)
    message(SEND_ERROR "win.xpl does not import from XPLM_64.dll (imports: ${names})")
endif()

# Brackets would upset CMake's lists, so the table loses them first.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
set(rows "${CMAKE_MATCH_1}")
string(REPLACE "[" " " rows "${rows}")
string(REPLACE "]" " " rows "${rows}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*" exported "${rows}")
list(SORT exported)
set(expected XPluginDisable XPluginEnable XPluginReceiveMessage XPluginStart XPluginStop)
if(NOT exported STREQUAL expected)
    message(SEND_ERROR "win.xpl exports \"${exported}\", not just the five entry points")
endif()
message(STATUS "imports: ${names}; exports: ${exported}")
