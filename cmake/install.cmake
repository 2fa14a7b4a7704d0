# Installing and packaging: `cmake --install` puts the program, its manual page and its bash
# completion under any prefix, and `cpack -G DEB` makes a Debian package of the same files. The
# Windows build installs dskutilw.exe beside the README instead, and `cpack -G ZIP` zips them.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME dskutil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the dskutil developers")
set(CPACK_PACKAGE_CONTACT "dskutil developers <dskutil@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool for SAMDOS and MasterDos .DSK floppy disk images")
# The Debian description's lines are kept under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "dskutil creates, opens and writes .DSK floppy disk images of 819200 bytes"
  "with a SAMDOS or MasterDos file system, lists their directory with the free"
  "space, and copies files out of an image and into it, from an interactive"
  "menu of single keys or from a script.")

if(WIN32)
  install(TARGETS dskutil RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

install(TARGETS dskutil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES completion/dskutil.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME dskutil)

# The manual page gets the version of project() in its title line; it and the changelog are
# installed compressed, as Debian's tools expect (gzip -n: no name or time in the header, so
# that the same source always gives the same bytes).
set(doc_build ${CMAKE_BINARY_DIR}/doc)
configure_file(doc/dskutil.1 ${doc_build}/dskutil.1 @ONLY)
configure_file(packaging/changelog ${doc_build}/changelog COPYONLY)
find_program(GZIP gzip)
if(GZIP)
  foreach(page dskutil.1 changelog)
    execute_process(COMMAND ${GZIP} -9 -n -c ${doc_build}/${page}
                    OUTPUT_FILE ${doc_build}/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(page_suffix .gz)
endif()
install(FILES ${doc_build}/dskutil.1${page_suffix} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${doc_build}/changelog${page_suffix} packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Only the package says why lintian is to accept the static program.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME dskutil COMPONENT lintian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};dskutil;ALL;/")
set(CPACK_DSKUTIL_LINTIAN_PROJECT "${CMAKE_BINARY_DIR};dskutil;lintian;/")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's libdsk-utils, tools of a disk-image library for other computers, owns /usr/bin/dskutil
# and its manual page too. Conflicts makes apt and dpkg refuse the pair before anything is
# unpacked; Replaces (or Breaks with it) would let this package take over that program's files,
# which it is not a new version of, and a Breaks with no version is lintian's warning.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS libdsk-utils)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
