# Lays out the Windows folder, as `cmake --install <build> --prefix <folder>`
# does, unless it is current: laying it out finds the DLLs the program loads
# and strips them, which the tests and both packages then share.
#   cmake -DBUILD=<build dir> -DPROGRAM=<Kelvane.scr in the build> -P folder.cmake
set(folder "${BUILD}/Kelvane")
get_filename_component(name "${PROGRAM}" NAME)
# IS_NEWER_THAN holds for equal times too, and the install keeps the time
# of what it copies.
if(EXISTS "${folder}/${name}" AND "${folder}/${name}" IS_NEWER_THAN "${PROGRAM}")
    message(STATUS "${folder} is current")
    return()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${folder}" COMMAND_ERROR_IS_FATAL ANY)
