# Writes the text stub (.tbd) of the simulator's XPLM framework that the Mac
# slices link against, from the one list of SDK functions, sdk/XPLM_64.def:
# each name then binds to XPLM by its install name, where the real framework
# lies inside the simulator's folder, instead of being left to a flat lookup.
#   cmake -DDEF=sdk/XPLM_64.def -DOUTPUT=.../XPLM.tbd -P MakeXplmStub.cmake
file(STRINGS ${DEF} lines)
set(in_exports FALSE)
set(symbols "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
        set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^[A-Za-z_][A-Za-z_0-9]*$")
        list(APPEND symbols "_${line}")
    endif()
endforeach()
if(NOT symbols)
    message(FATAL_ERROR "${DEF} lists no SDK functions")
endif()
list(SORT symbols)
list(JOIN symbols ", " symbols)
file(WRITE ${OUTPUT}.tmp
"--- !tapi-tbd
tbd-version:     4
targets:         [ x86_64-macos, arm64-macos ]
install-name:    '@executable_path/../../../Resources/plugins/XPLM.framework/XPLM'
current-version: 0
compatibility-version: 0
exports:
  - targets:         [ x86_64-macos, arm64-macos ]
    symbols:         [ ${symbols} ]
...
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
