# Runs PROGRAM with the blank-separated ARGUMENTS (standard input from INPUT when given) and writes
# its standard output to OUTPUT, failing the build when the program fails:
#   cmake -DPROGRAM=... -DARGUMENTS="..." [-DINPUT=...] -DOUTPUT=... -P WriteOutput.cmake
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
set(input)
if(INPUT)
    set(input INPUT_FILE "${INPUT}")
endif()
execute_process(COMMAND "${PROGRAM}" ${arguments} ${input} OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}.part")
    message(FATAL_ERROR "${PROGRAM} ${ARGUMENTS} failed: ${result}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
