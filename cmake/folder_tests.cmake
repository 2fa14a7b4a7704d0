# add_folder_tests(NAME SOURCES... [LIBRARIES libraries...]): the unit tests that sit beside the
# code of one folder, as one GoogleTest program NAME, each test registered with CTest under its
# own name. The test helpers of tests/support/ (fixture images and the like) are linked into
# every one.
function(add_folder_tests name)
  if(NOT DSKUTIL_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FOLDER_TESTS "" "" "LIBRARIES")
  add_executable(${name} ${FOLDER_TESTS_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${FOLDER_TESTS_LIBRARIES} test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

if(DSKUTIL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
