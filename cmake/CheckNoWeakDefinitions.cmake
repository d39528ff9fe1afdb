# cmake -DNM=llvm-nm -DOBJECT=file.o -P CheckNoWeakDefinitions.cmake
#
# Fails, and removes OBJECT so that the next build compiles it again, when
# the 32-bit Mac object defines a weak symbol. The old Mach-O linker
# (ld64.lld.darwinold-13) resolves a call to such a symbol (an inline
# function the compiler kept out of line) to the wrong function: the code
# then runs with another function's result. A function of a header that may
# be left out of line is declared static there, which makes it a local
# symbol that the linker places right.
execute_process(COMMAND ${NM} -m ${OBJECT}
    OUTPUT_VARIABLE symbols
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OBJECT})
    message(FATAL_ERROR "${NM} could not list the symbols of ${OBJECT}")
endif()
string(REGEX MATCHALL "[^\n]*[(]__[A-Z]+,[^)]*[)] weak [^\n]*" weak "${symbols}")
if(weak)
    file(REMOVE ${OBJECT})
    list(JOIN weak "\n  " listed)
    message(FATAL_ERROR "${OBJECT} defines weak symbols, which the i386 linker "
        "resolves wrongly; declare these static:\n  ${listed}")
endif()
