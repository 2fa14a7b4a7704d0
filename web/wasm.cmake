# The page's build, included by the top CMakeLists.txt for the WASI toolchain (web/wasi.cmake):
# zlib from its source, the library's folders as the native build has them, and the page.
enable_language(C)

# Small code before fast code: the page downloads it, and a disk is small work.
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
# WASI's C++ library has no exceptions: nothing here is built with them.
add_compile_options(-fno-exceptions)
# The stack a native program has (8 MiB), where WebAssembly's linker would give 64 KiB; below
# the program's data, so that running past it stops the program instead of writing over data.
add_link_options(-Wl,-z,stack-size=8388608 -Wl,--stack-first)

# zlib: the source of Debian's package (web/build fetches it), its inflate and deflate only;
# its gz* files open host files, which a browser has none of.
set(DSKUTIL_ZLIB_SOURCE "" CACHE PATH "the folder of zlib's source")
if(NOT EXISTS "${DSKUTIL_ZLIB_SOURCE}/zlib.h")
  message(FATAL_ERROR "zlib's source not found: give -DDSKUTIL_ZLIB_SOURCE=FOLDER (web/build fetches it)")
endif()
add_library(zlib_source STATIC)
foreach(part adler32 crc32 deflate inffast inflate inftrees trees zutil)
  target_sources(zlib_source PRIVATE ${DSKUTIL_ZLIB_SOURCE}/${part}.c)
endforeach()
target_include_directories(zlib_source SYSTEM PUBLIC ${DSKUTIL_ZLIB_SOURCE})
target_compile_options(zlib_source PRIVATE -w)  # its own code, with its own warnings
add_library(ZLIB::ZLIB ALIAS zlib_source)

# The library's own unit tests, built for WebAssembly too and run under node's WASI (web/test):
# the page and the commands share one behaviour. GoogleTest from the source Debian's googletest
# package ships, with neither exceptions nor threads; the test helpers of tests/support/ as the
# native build has them. host/'s tests are of the host system, which this build has none of.
option(DSKUTIL_WASM_TESTS "Build the library's unit tests for WebAssembly" OFF)
set(DSKUTIL_GOOGLETEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's source")
if(DSKUTIL_WASM_TESTS)
  find_program(NODE node REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE} ${PROJECT_SOURCE_DIR}/web/wasi_run.mjs)
  add_library(wasm_gtest STATIC ${DSKUTIL_GOOGLETEST_SOURCE}/src/gtest-all.cc
                                ${DSKUTIL_GOOGLETEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(wasm_gtest SYSTEM PUBLIC ${DSKUTIL_GOOGLETEST_SOURCE}/include
                             PRIVATE ${DSKUTIL_GOOGLETEST_SOURCE})
  target_compile_definitions(wasm_gtest PUBLIC GTEST_HAS_EXCEPTIONS=0 GTEST_HAS_PTHREAD=0
                           GTEST_HAS_STREAM_REDIRECTION=0)
  target_compile_options(wasm_gtest PRIVATE -w)
  enable_testing()
endif()

# add_folder_tests as cmake/folder_tests.cmake has it, for this build: each folder's tests one
# program, run by CTest through the emulator.
function(add_folder_tests name)
  if(NOT DSKUTIL_WASM_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FOLDER_TESTS "" "" "LIBRARIES")
  add_executable(${name} ${FOLDER_TESTS_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${FOLDER_TESTS_LIBRARIES} wasm_test_support wasm_gtest)
  set_target_properties(${name} PROPERTIES SUFFIX ".wasm")
  # Room for the largest test from the start: node 20's V8 was seen to fail now and then inside
  # a garbage collection that growing a WebAssembly memory set off, a fault of its own.
  target_link_options(${name} PRIVATE -Wl,--initial-memory=268435456)
  add_test(NAME wasm.${name} COMMAND ${name})
endfunction()

add_subdirectory(host)
add_subdirectory(image)
add_subdirectory(fs)
add_subdirectory(content)
add_subdirectory(commands)
add_subdirectory(web)

if(DSKUTIL_WASM_TESTS)
  # The damaged images the fuzz targets read, which the commands' tests read too.
  add_library(damaged_image STATIC fuzz/damaged_image.cpp)
  target_link_libraries(damaged_image PUBLIC fs)
  # The host functions' stand-ins (tests/support/host_fakes.cpp) are left out: this build's host
  # has no files.
  add_library(wasm_test_support STATIC tests/support/test_support.cpp
    tests/support/fixture_image.cpp tests/support/image_invariants.cpp
    tests/support/basic_fixture.cpp tests/support/screen_fixture.cpp
    tests/support/compressed_fixture.cpp tests/support/snapshot_fixture.cpp
    tests/support/track_fixture.cpp
    tests/support/other_kind_fixture.cpp)
  target_link_libraries(wasm_test_support PUBLIC content wasm_gtest)
endif()
