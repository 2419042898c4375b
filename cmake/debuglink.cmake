# Run at install time for one program (debug_program, its install directory debug_dir relative
# to the prefix, its debug file debug_file, objcopy debug_objcopy): in the `debug` component the
# debug file goes under lib/debug at the program's own path; otherwise the installed program
# gets its link to that file.
if(debug_component)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/debug${CMAKE_INSTALL_PREFIX}/${debug_dir}"
       TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${debug_file}")
  return()
endif()
set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${debug_dir}/${debug_program}")
execute_process(COMMAND "${debug_objcopy}" "--add-gnu-debuglink=${debug_file}" "${installed}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot link ${installed} to its debug information")
endif()
