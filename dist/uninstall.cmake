# SPDX-License-Identifier: Apache-2.0
# [DESTDIR=STAGE] cmake -DMANIFEST=install_manifest.txt -P uninstall.cmake
#
# Removes exactly the files the last install from this build folder wrote
# (CMake's install manifest), then the folders that only ever hold ours once
# they are empty. Shared folders (bin, share/applications, the icon theme)
# stay as they are. The manifest names the files without DESTDIR: give the
# same DESTDIR as to the install.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build folder")
endif()
file(STRINGS "${MANIFEST}" _installed)
set(_folders)
foreach(_path IN LISTS _installed)
  set(_file "$ENV{DESTDIR}${_path}")
  if(IS_SYMLINK "${_file}" OR EXISTS "${_file}")
    file(REMOVE "${_file}")
    message(STATUS "Removed ${_file}")
  endif()
  get_filename_component(_folder "${_file}" DIRECTORY)
  while(_folder MATCHES "/share/(pellumo|doc/pellumo-server)(/|$)")
    list(APPEND _folders "${_folder}")
    get_filename_component(_folder "${_folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES _folders)
# Deepest first, so a folder is empty once its children are gone.
list(SORT _folders ORDER DESCENDING)
foreach(_folder IN LISTS _folders)
  file(GLOB _left "${_folder}/*")
  if(IS_DIRECTORY "${_folder}" AND NOT _left)
    file(REMOVE_RECURSE "${_folder}")
    message(STATUS "Removed ${_folder}/")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
