# Lays out the Windows folder, as `cmake --install <build> --prefix <folder>`
# does, unless it is current: laying it out finds the DLLs the program loads
# and strips them, which the tests and both packages then share. A stamp
# beside the folder, touched once the folder is complete, says it was laid
# out after the program was last built (the install keeps the program's time
# only to the second).
#   cmake -DBUILD=<build dir> -DPROGRAM=<Kelvane.scr in the build> -P folder.cmake
set(folder "${BUILD}/Kelvane")
set(stamp "${BUILD}/Kelvane.laid-out")
if(EXISTS "${stamp}" AND "${stamp}" IS_NEWER_THAN "${PROGRAM}")
    message(STATUS "${folder} is current")
    return()
endif()
file(REMOVE "${stamp}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${folder}" COMMAND_ERROR_IS_FATAL ANY)
file(TOUCH "${stamp}")
