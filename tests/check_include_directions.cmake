# Every include of our own names the folder it reaches into, and reaches only
# where its layer may: the Mach-O reading knows nothing else of ours; the
# simulator uses it and knows nothing of the tools or the plug-in; the Mac
# build's mender uses the Mach-O reading alone; the tools use the simulator,
# the plug-in's vocabulary, its setup reader (the file opened and decoded,
# its first pass, its numbers), key list and log texts, and their rooms
# stand on each other: the script and what the host shows at the bottom,
# the session on it, the aircraft's reading on the session, check on the
# aircraft, live and plot beside check, and the program (tools/ itself)
# over them all; the plug-in's shell uses its items and setup; items and
# setup stay below the shell. Headers without a folder are the platform's.
#   cmake -DSOURCE_DIR=... -P check_include_directions.cmake
set(allowed_macho "macho/")
set(allowed_sim "sim/;macho/")
set(allowed_buildtools "buildtools/;macho/")
set(plugin_for_tools "items/ZLV_Parts.def;setup/ZLV_SetupSource.h;setup/ZLV_LineReader.h;setup/ZLV_SetupEntries.h;setup/ZLV_Number.h;setup/ZLV_KeyNames.def;setup/ZLV_LogTexts.h")
set(allowed_tools/script "tools/script/;sim/;${plugin_for_tools}")
set(allowed_tools/session "tools/session/;${allowed_tools/script}")
set(allowed_tools/aircraft "tools/aircraft/;${allowed_tools/session}")
set(allowed_tools/check "tools/check/;${allowed_tools/aircraft}")
set(allowed_tools/live "tools/live/;${allowed_tools/session}")
set(allowed_tools/plot "tools/plot/;${allowed_tools/session}")
set(allowed_tools "tools/;sim/;${plugin_for_tools}")
set(allowed_shell "shell/;items/;setup/")
set(allowed_items "items/")
set(allowed_setup "setup/;items/")
set(layers macho sim buildtools tools/script tools/session tools/aircraft tools/check tools/live tools/plot tools
    shell items setup)

# Every room of the tools is one of the layers above.
file(GLOB rooms LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tools/*)
foreach(room IN LISTS rooms)
    list(FIND layers ${room} known)
    if(IS_DIRECTORY ${SOURCE_DIR}/${room} AND known EQUAL -1)
        message(FATAL_ERROR "${room} is a room of the tools this check does not know")
    endif()
endforeach()

set(faults "")
foreach(layer IN LISTS layers)
    file(GLOB sources ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.in)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${line}")
            if(NOT name MATCHES "/")
                continue()
            endif()
            set(ok FALSE)
            foreach(prefix IN LISTS allowed_${layer})
                string(FIND "${name}" "${prefix}" at)
                if(at EQUAL 0)
                    set(ok TRUE)
                endif()
            endforeach()
            if(NOT ok)
                file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
                string(APPEND faults "  ${where} includes \"${name}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "includes across layers the tree does not allow:\n${faults}")
endif()
