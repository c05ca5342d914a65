# Install-time script: installs the DLLs that the given programs and plugins
# load, and the DLLs those load in turn, from the given folders into the
# destination. What is not in the folders is Windows' own.
#   dll_users        programs and plugins, as installed
#   dll_directories  where the DLLs to ship lie (the toolkit's, the compiler's)
#   dll_destination  the folder beside the program
#   dll_strip        the strip program of the toolchain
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

# The toolkit's and the compiler's DLLs come with their debug sections
# (libstdc++-6.dll is 23.7 MB with them, 4.2 MB without); what goes to the
# user, the plugins included, is stripped.
set(installed_dlls)
foreach(dll IN LISTS shipped)
    get_filename_component(name "${dll}" NAME)
    list(APPEND installed_dlls "${dll_destination}/${name}")
endforeach()
foreach(user IN LISTS dll_users)
    if(user MATCHES "\\.dll$")
        list(APPEND installed_dlls "${user}")
    endif()
endforeach()
foreach(dll IN LISTS installed_dlls)
    execute_process(COMMAND "${dll_strip}" --strip-unneeded "${dll}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
