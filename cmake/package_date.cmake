# Run by CPack (CPACK_INSTALL_SCRIPTS) before it installs the files to be
# packaged: sets SOURCE_DATE_EPOCH, which dates every entry of the packages,
# to the time of the last commit when the source folder is a git checkout of
# its own, and otherwise (a copy, an unpacked archive) to the date of the
# changelog's latest entry, as Debian's package builds do. Two package
# builds of one commit then give the same bytes, wherever they are made.
cmake_minimum_required(VERSION 3.25)

set(source ${CPACK_MKKONV_SOURCE_DIR})
set(date "")
if(EXISTS ${source}/.git)
  execute_process(COMMAND git -C ${source} log -1 --format=%ct
    RESULT_VARIABLE status OUTPUT_VARIABLE date ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(date "")
  endif()
endif()
if(NOT date MATCHES "^[0-9]+$")
  # The trailer line of the first entry: " -- name <address>  date".
  file(STRINGS ${source}/docs/changelog trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  string(REGEX REPLACE "^ -- [^<]*<[^>]*>  " "" stamp "${trailer}")
  execute_process(COMMAND date -u -d "${stamp}" +%s
    RESULT_VARIABLE status OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "package_date.cmake: no date in the changelog's line: ${trailer}")
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${date})
# A ZIP entry's date is a local time: the builder's time zone would show in
# the bytes. It is written as the time in UTC.
set(ENV{TZ} UTC0)
