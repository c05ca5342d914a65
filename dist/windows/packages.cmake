# What differs between the Windows packages, read by cpack for each.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "Kelvane-${CPACK_PACKAGE_VERSION}-setup")
    # The folder's content goes into the folder the user picks.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
