# The SDK functions are declared in one place, the SDK's headers (ours in
# sdk/, or the simulator's own), and defined in one, the simulated host's
# sim/XPLMApi.cpp. A declaration of its own anywhere else would clash with
# the simulator's headers, which mark every SDK function imported.
#   cmake -DSOURCE_DIR=... -P check_sdk_declarations.cmake
file(STRINGS ${SOURCE_DIR}/sdk/XPLM_64.def lines)
set(functions "")
set(in_exports FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z_0-9]*)")
        list(APPEND functions ${CMAKE_MATCH_1})
    endif()
endforeach()
if(NOT functions)
    message(FATAL_ERROR "no SDK functions listed in sdk/XPLM_64.def")
endif()
string(JOIN "|" names ${functions})

# A declaration or definition: a return type, then the name at the start of
# its parameter list. Calls stand after "=", "(", "return" or alone.
set(declaration "^[ \t]*(XPLM_API[ \t]+)?[A-Za-z_][A-Za-z_0-9: \t]*[ \t*&](${names})[ \t]*\\(")
set(faults "")
file(GLOB_RECURSE sources ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
                          ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h
                          ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
                          ${SOURCE_DIR}/sim/*.cpp ${SOURCE_DIR}/sim/*.h
                          ${SOURCE_DIR}/shell/*.cpp ${SOURCE_DIR}/items/*.cpp ${SOURCE_DIR}/items/*.h
                          ${SOURCE_DIR}/setup/*.cpp ${SOURCE_DIR}/setup/*.h)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
    if(where STREQUAL "sim/XPLMApi.cpp")
        continue()
    endif()
    file(STRINGS ${source} found REGEX "${declaration}")
    foreach(line IN LISTS found)
        if(line MATCHES "^[ \t]*(return|else|if|while|for)[ \t(]")
            continue()
        endif()
        string(STRIP "${line}" line)
        string(APPEND faults "  ${where}: ${line}\n")
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "SDK functions declared outside the SDK's headers:\n${faults}")
endif()
