# The page's build, included by the top CMakeLists.txt for the WASI toolchain (web/wasi.cmake):
# zlib from its source, the library's folders as the native build has them, and the page.
enable_language(C)

# Small code before fast code: the page downloads it, and a disk is small work.
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
# WASI's C++ library has no exceptions: nothing here is built with them.
add_compile_options(-fno-exceptions)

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

# Each folder names its unit tests; they are built where DSKUTIL_TESTS is on.
include(cmake/folder_tests.cmake)

add_subdirectory(host)
add_subdirectory(image)
add_subdirectory(fs)
add_subdirectory(content)
add_subdirectory(web)
