# Run by CPack before it packs: every folder of the package, its root too, gets 755 whatever the umask
# the package was built under. Everything there is the package's own.
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER folders EXCLUDE REGEX "/DEBIAN$")
set(open "")
foreach(path IN LISTS folders)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND open "${path}")
  endif()
endforeach()
file(CHMOD "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${open} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
