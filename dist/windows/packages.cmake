# What differs between the Windows packages, read by cpack for each.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "Kelvane-${CPACK_PACKAGE_VERSION}-setup")
    # The folder's content goes into the folder the user picks.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()

# The folder laid out for the tests (folder.cmake), when it is current, goes
# into both packages as it stands: its DLLs are found and stripped once, not
# again for each package.
if(EXISTS "${CPACK_KELVANE_FOLDER}.laid-out"
   AND "${CPACK_KELVANE_FOLDER}.laid-out" IS_NEWER_THAN "${CPACK_KELVANE_BUILT_PROGRAM}")
    set(CPACK_INSTALL_CMAKE_PROJECTS "")
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_KELVANE_FOLDER};.")
    set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_KELVANE_STRIP_PROGRAM}")
endif()
