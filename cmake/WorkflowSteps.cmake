# Prints the steps of a workflow preset of CMakePresets.json, one a line as
# "TYPE PRESET" (configure, build, test), for scripts/test, which runs them
# one by one to count each test step's cases; cmake --workflow --preset
# NAME runs the same steps.
#
#   cmake -DWORKFLOW=NAME -P cmake/WorkflowSteps.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(READ ${source_dir}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${presets}" workflowPresets ${i} name)
    if(name STREQUAL WORKFLOW)
        string(JSON steps LENGTH "${presets}" workflowPresets ${i} steps)
        math(EXPR last_step "${steps} - 1")
        foreach(j RANGE ${last_step})
            string(JSON type GET "${presets}" workflowPresets ${i} steps ${j} type)
            string(JSON step GET "${presets}" workflowPresets ${i} steps ${j} name)
            execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${type} ${step}")
        endforeach()
        return()
    endif()
endforeach()
message(FATAL_ERROR "no workflow preset \"${WORKFLOW}\" in CMakePresets.json")
