# The black-box suites: pytest modules over the harness in tests/blackbox,
# one CTest test per module.
#
#   mkkonv_pytest(<test name> <module> [ARGS <option>...])
#
# runs `python3 -m pytest <module> --target <linux|win32> <option>...` with
# the options every suite gets (the tool, its variant with the test hooks).
include_guard(GLOBAL)

# Debian's interpreter first: the one on PATH may be another without pytest.
find_program(MKKONV_PYTEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MKKONV_PYTEST_PYTHON)
  find_program(MKKONV_PYTEST_PYTHON python3 REQUIRED)
endif()
execute_process(COMMAND ${MKKONV_PYTEST_PYTHON} -c "import pytest"
  RESULT_VARIABLE pytest_missing OUTPUT_QUIET ERROR_QUIET)
if(pytest_missing)
  message(FATAL_ERROR "${MKKONV_PYTEST_PYTHON} has no pytest; scripts/setup installs python3-pytest")
endif()

function(mkkonv_pytest name module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ARGS")
  # The fault-injection and exact-command-line cases run the test variant.
  if(TARGET mkkonv_with_test_hooks)
    set(hooked $<TARGET_FILE:mkkonv_with_test_hooks>)
  else()
    set(hooked $<TARGET_FILE:mkkonv>)
  endif()
  add_test(NAME ${name}
    COMMAND ${MKKONV_PYTEST_PYTHON} -m pytest -v
            -c ${CMAKE_SOURCE_DIR}/tests/pytest.ini --rootdir ${CMAKE_SOURCE_DIR}/tests
            ${module} --target ${MKKONV_TARGET_OS}
            --binary $<TARGET_FILE:mkkonv> --hooked-binary ${hooked}
            ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()
