# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on its staging tree, after the
# install into it and before the packages are made of it: every folder there
# gets mode 0755.
#
# The install makes the folders on the way to its files with mkdir, whose
# mode the umask cuts, and sets no mode afterwards; CMake 3.25 does so even
# with CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS, which only chooses the
# mode handed to mkdir. A build under umask 077 would otherwise package 0700
# folders, which only root can enter once installed (lintian:
# non-standard-dir-perm). The files keep the modes install() gives them, 0644
# and 0755 for the program, which no umask changes.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE paths LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS paths)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
