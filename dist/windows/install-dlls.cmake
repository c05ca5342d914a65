# Install-time script: installs the DLLs that the given programs and plugins
# load, and the DLLs those load in turn, from the given folders into the
# destination. What is not in the folders is Windows' own.
#   dll_users        programs and plugins, as installed
#   dll_directories  where the DLLs to ship lie (the toolkit's, the compiler's)
#   dll_destination  the folder beside the program
# CMake's resolver lower-cases the names that a PE file imports and then
# misses "Qt5Core.dll" on a case-sensitive file system, so it only reads the
# names here, and they are looked up without regard to case, the folders in
# the order given.
set(available)
foreach(directory IN LISTS dll_directories)
    file(GLOB dlls "${directory}/*.dll")
    list(APPEND available ${dlls})
endforeach()

set(shipped)
set(scan ${dll_users})
while(scan)
    file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${scan}
         RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR names)
    set(scan)
    foreach(name IN LISTS names)
        string(TOLOWER "${name}" name)
        foreach(dll IN LISTS available)
            get_filename_component(candidate "${dll}" NAME)
            string(TOLOWER "${candidate}" candidate)
            if(candidate STREQUAL name)
                if(NOT dll IN_LIST shipped)
                    list(APPEND shipped "${dll}")
                    list(APPEND scan "${dll}")
                endif()
                break()
            endif()
        endforeach()
    endforeach()
endwhile()

file(INSTALL ${shipped} DESTINATION "${dll_destination}")
