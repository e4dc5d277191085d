# Run by CPack before it packs. Every folder of the package, its root too, gets 755 whatever the umask
# the package was built under, and the programs lose the compilers' notes as dh_strip takes them out
# (the route through debian/ gives the same files). Everything there is the package's own.
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(path IN LISTS entries)
  if(IS_SYMLINK "${path}")
    continue()
  elseif(IS_DIRECTORY "${path}")
    list(APPEND folders "${path}")
  elseif(CPACK_KIVO_STRIP)
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND "${CPACK_KIVO_STRIP}" --remove-section=.comment --remove-section=.note "${path}"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()
list(FILTER folders EXCLUDE REGEX "/DEBIAN$")
file(CHMOD ${folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
