# The end-to-end suite a second time, against dskutilw.exe under wine: the same tests, found in
# the same e2e_tests binary, told which program to run and how. Where the cross compiler or wine
# is missing, one test stands for them and reports itself as skipped.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-win32)
find_program(WINE wine)
find_program(WINESERVER wineserver)
find_program(WINEBOOT wineboot)

if(NOT (MINGW_CXX AND WINE AND WINESERVER AND WINEBOOT))
  add_test(NAME dskutilw.e2e_tests
           COMMAND ${CMAKE_COMMAND} -E echo "skipped: dskutilw needs mingw-w64 and wine")
  set_tests_properties(dskutilw.e2e_tests PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
  return()
endif()

# dskutilw.exe: this source tree again, cross-compiled in its own build folder.
include(ExternalProject)
set(windows_build ${CMAKE_BINARY_DIR}/windows)
set(windows_program ${windows_build}/dskutilw.exe)
ExternalProject_Add(dskutilw
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${windows_build}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${windows_program} ${windows_build}/record_change_helper.exe)

# One wine prefix for the build folder, kept between test runs, removed by the clean target.
# Wine names host files in the locale's character set: a UTF-8 locale gives every Windows file
# name a host name (its ANSI code page stays 1252).
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set_property(DIRECTORY APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${wine_prefix})
set(wine_environment
  WINEPREFIX=${wine_prefix} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=
  LC_ALL=C.UTF-8)

add_test(NAME dskutilw.wine_start COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine_session.sh start)
add_test(NAME dskutilw.wine_stop COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine_session.sh stop)
set_tests_properties(dskutilw.wine_start PROPERTIES
  FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}")
set_tests_properties(dskutilw.wine_stop PROPERTIES
  FIXTURES_CLEANUP wine ENVIRONMENT "${wine_environment}")

# Every e2e test, discovered again under the dskutilw. prefix. The environment is set from a
# file that CTest reads after the discovered tests, as discovery keeps only one variable.
gtest_discover_tests(e2e_tests
  TEST_PREFIX dskutilw.
  TEST_LIST dskutilw_e2e_tests
  DISCOVERY_TIMEOUT 60)
set(windows_environment
  DSKUTIL_PROGRAM=${windows_program} DSKUTIL_EMULATOR=${WINE} DSKUTIL_STRIP_CR=1
  DSKUTIL_WINDOWS_BUILD=1
  ${wine_environment})
set(windows_properties ${CMAKE_CURRENT_BINARY_DIR}/dskutilw_e2e_properties.cmake)
file(WRITE ${windows_properties}
  "if(dskutilw_e2e_tests)\n"
  "  set_tests_properties(\${dskutilw_e2e_tests} PROPERTIES\n"
  "    ENVIRONMENT \"${windows_environment}\" FIXTURES_REQUIRED wine TIMEOUT 300)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${windows_properties})

# The record kill test against the Windows build of its helper: the journal's Windows side.
add_test(NAME dskutilw.RecordKill.AKilledChangeLeavesTheOldRecordOrTheNewOnceTheImageIsOpenedAgain
         COMMAND record_kill_tests)
set_tests_properties(dskutilw.RecordKill.AKilledChangeLeavesTheOldRecordOrTheNewOnceTheImageIsOpenedAgain
  PROPERTIES ENVIRONMENT
    "RECORD_CHANGE_HELPER=${windows_build}/record_change_helper.exe;RECORD_CHANGE_EMULATOR=${WINE};${wine_environment}"
  FIXTURES_REQUIRED wine TIMEOUT 300)

# The Windows zip: cpack -G ZIP in the Windows build folder gives dskutilw.exe and the README.
add_test(NAME dskutilw.zip
         COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD=${windows_build}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/zip_test -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/zip_test.cmake)
