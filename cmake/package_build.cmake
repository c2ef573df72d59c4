# Run by CPack (CPACK_INSTALL_SCRIPTS) before it installs the files to be
# packaged: builds the tool and the documents that the packages hold, and
# nothing else. The install does not depend on `all`, which in a tree with
# the tests would build every test first.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${CPACK_MKKONV_BINARY_DIR}" --target mkkonv mkkonv_docs
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "package_build.cmake: building mkkonv and its documents failed:\n${log}")
endif()
