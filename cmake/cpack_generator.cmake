# Read by cpack for each package it makes: only the Debian package carries lintian's override; a
# tarball holds the files `cmake --install` installs and no more.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_DSKUTIL_LINTIAN_PROJECT})
endif()
