# Every include of our own names the folder it reaches into, and reaches only
# where its layer may: the Mach-O reading knows nothing else of ours; the
# simulator uses it and knows nothing of the tools or the plug-in; the Mac
# build's mender uses the Mach-O reading alone; the tools use the simulator,
# the plug-in's vocabulary, its setup reader (the file opened and decoded,
# its first pass, its numbers), key list and log texts; the plug-in's shell
# uses its items and setup; items and setup stay below the shell. Headers
# without a folder are the platform's.
#   cmake -DSOURCE_DIR=... -P check_include_directions.cmake
set(allowed_macho "macho/")
set(allowed_sim "sim/;macho/")
set(allowed_buildtools "buildtools/;macho/")
set(allowed_tools "tools/;sim/;items/ZLV_Parts.def;setup/ZLV_SetupSource.h;setup/ZLV_LineReader.h;setup/ZLV_SetupEntries.h;setup/ZLV_Number.h;setup/ZLV_KeyNames.def;setup/ZLV_LogTexts.h")
set(allowed_shell "shell/;items/;setup/")
set(allowed_items "items/")
set(allowed_setup "setup/;items/")

set(faults "")
foreach(layer IN ITEMS macho sim buildtools tools shell items setup)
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
