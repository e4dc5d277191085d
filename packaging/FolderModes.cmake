# Run by the install twice: the folders it is about to make are noted ("before"), then opened to every
# user ("after"). CMake makes them through mkdir, which the umask cuts: under umask 077 an installed
# tree was closed to every user but its owner. Folders that were there already keep their modes.
cmake_policy(VERSION 3.25)
if(KIVO_FOLDER_STEP STREQUAL "before")
  set(KIVO_MADE_FOLDERS "")
  foreach(folder IN LISTS KIVO_FOLDERS)
    set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT IS_DIRECTORY "${path}" AND NOT path IN_LIST KIVO_MADE_FOLDERS)
      list(APPEND KIVO_MADE_FOLDERS "${path}")
      cmake_path(GET path PARENT_PATH path)
    endwhile()
  endforeach()
elseif(KIVO_MADE_FOLDERS)
  file(CHMOD ${KIVO_MADE_FOLDERS} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
