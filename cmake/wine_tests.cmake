# Wine for the tests of the Windows build.
#
# One Wine prefix under the build tree, made once (by the test wine.prefix,
# fixture wine_prefix) and reused by every later run; a persistent Wine
# server for it while the tests run, stopped by the test wine.server.stop.
#
#   mkkonv_wine_test(<test>... [DOKWAN])
#
# makes the tests require the fixture and run with WINEPREFIX and WINEDEBUG
# set. DOKWAN: the tests use the prefix's c:\dokwan and must not run at the
# same time as each other (resource lock wine_dokwan).
include_guard(GLOBAL)

# Cache entries, so that the tests of every folder see them after the
# first folder included this file.
set(MKKONV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE INTERNAL "")
set(MKKONV_WINE_ENVIRONMENT
  "WINEPREFIX=${MKKONV_WINE_PREFIX}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=" CACHE INTERNAL "")

add_test(NAME wine.prefix
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh ${MKKONV_WINE_PREFIX})
set_tests_properties(wine.prefix PROPERTIES
  FIXTURES_SETUP wine_prefix
  RESOURCE_LOCK wine_server
  TIMEOUT 300)

add_test(NAME wine.server.stop COMMAND sh -c "wineserver -k || true")
set_tests_properties(wine.server.stop PROPERTIES
  FIXTURES_CLEANUP wine_prefix
  RESOURCE_LOCK wine_server
  ENVIRONMENT "${MKKONV_WINE_ENVIRONMENT}")

function(mkkonv_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "DOKWAN" "" "")
  set_property(TEST ${arg_UNPARSED_ARGUMENTS} APPEND PROPERTY
    FIXTURES_REQUIRED wine_prefix)
  set_property(TEST ${arg_UNPARSED_ARGUMENTS} APPEND PROPERTY
    ENVIRONMENT "${MKKONV_WINE_ENVIRONMENT}")
  if(arg_DOKWAN)
    set_property(TEST ${arg_UNPARSED_ARGUMENTS} APPEND PROPERTY RESOURCE_LOCK wine_dokwan)
  endif()
endfunction()
