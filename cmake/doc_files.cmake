# Makes one file that a package holds from its source, in script mode:
#
#   cmake -DMODE=gzip|crlf -DINPUT=<file> -DOUTPUT=<file> -P doc_files.cmake
#
# gzip: compressed as Debian wants it, best compression and no name or time
#       stamp in the header, so that two builds give the same bytes.
# crlf: a text with CR LF line ends, for a reader on Windows; the source
#       keeps LF, as every other file of the tree does.
cmake_minimum_required(VERSION 3.25)

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})

if(MODE STREQUAL "gzip")
  execute_process(COMMAND gzip -9 -n -c ${INPUT}
    OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
elseif(MODE STREQUAL "crlf")
  file(READ ${INPUT} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUTPUT} "${text}")
  set(status 0)
else()
  message(FATAL_ERROR "doc_files.cmake: MODE must be gzip or crlf")
endif()
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "doc_files.cmake: making ${OUTPUT} failed (${status})")
endif()
