# The Windows zip, made by cpack in the Windows build folder: one folder named for the version,
# holding dskutilw.exe and README.md and nothing else.
# Run with -DCPACK= -DBUILD= -DWORK= -DVERSION= (the cpack program, the Windows build folder, a
# scratch folder, the version).
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${BUILD}/CPackConfig.cmake -G ZIP -B ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(zip ${WORK}/dskutil-${VERSION}-win64.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${zip}:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(SORT entries)
set(expected dskutil-${VERSION}-win64/README.md dskutil-${VERSION}-win64/dskutilw.exe)
if(NOT status EQUAL 0 OR NOT entries STREQUAL expected)
  message(FATAL_ERROR "the zip holds:\n${listing}\nnot:\n${expected}")
endif()
# The program in the zip is the one that was built.
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK}/unzipped)
file(SHA256 ${BUILD}/dskutilw.exe built)
file(SHA256 ${WORK}/unzipped/dskutil-${VERSION}-win64/dskutilw.exe zipped)
if(NOT built STREQUAL zipped)
  message(FATAL_ERROR "dskutilw.exe in the zip is not the one built")
endif()
