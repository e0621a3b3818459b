# Fails when a source file differs from what clang-format makes of it with the repository's .clang-format.
# Run by ctest as format_check: cmake -DSOURCE_DIR=<repo> -DCLANG_FORMAT=<program> -P check_format.cmake
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
  ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result
  ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${report}")
  string(REPLACE ";" "\n" lines "${lines}")
  message(FATAL_ERROR "Not formatted (run clang-format -i on these files):\n${lines}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted")
