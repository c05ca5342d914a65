# Run by cpack before it packs the Windows folder taken as it was laid out
# (packages.cmake): the program goes to users stripped, as CPACK_STRIP_FILES
# strips it where cpack installs the folder itself.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_KELVANE_PROGRAM}")
if(NOT programs)
    message(FATAL_ERROR "No ${CPACK_KELVANE_PROGRAM} to strip in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_KELVANE_STRIP}" "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
