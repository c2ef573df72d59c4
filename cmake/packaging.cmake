# Installation and packages: the stripped tool, its manual and its notes.
#
# Linux: two Debian packages (cpack -G DEB) of the one static i386 program,
# mkkonv_<version>_i386.deb and mkkonv_<version>_amd64.deb, with
# /usr/bin/mkkonv, the manual page mkkonv(1), /usr/share/doc/mkkonv/
# (README.Debian, copyright, changelog) and the lintian override for the
# static binary. The program needs no library, so a 64-bit Debian takes it
# as its own architecture, without a foreign one added to dpkg.
# Windows: a ZIP with mkkonv.exe and README.txt, a text for Windows users
# with CR LF line ends, which Notepad shows as it is.
#
# cpack builds what the packages hold and nothing else: the install does not
# depend on `all`, which holds every test, and cpack's first step builds the
# tool and its documents (cmake/package_build.cmake). Every entry of a
# package is dated from the last commit (cmake/package_date.cmake), so that
# two package builds of one commit give the same bytes.
include_guard(GLOBAL)

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_build.cmake
                          ${CMAKE_SOURCE_DIR}/cmake/package_date.cmake)
set(CPACK_MKKONV_BINARY_DIR ${CMAKE_BINARY_DIR})
set(CPACK_MKKONV_SOURCE_DIR ${CMAKE_SOURCE_DIR})

set(MKKONV_DOC_FILES ${CMAKE_SOURCE_DIR}/cmake/doc_files.cmake)
set(MKKONV_MANUAL ${CMAKE_SOURCE_DIR}/docs/mkkonv.1)

if(WIN32)
  set(readme_text ${CMAKE_BINARY_DIR}/doc/README.txt)
  add_custom_command(OUTPUT ${readme_text}
    COMMAND ${CMAKE_COMMAND} -DMODE=crlf -DINPUT=${CMAKE_SOURCE_DIR}/docs/README.txt
            -DOUTPUT=${readme_text} -P ${MKKONV_DOC_FILES}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/README.txt ${MKKONV_DOC_FILES}
    COMMENT "Writing README.txt with CR LF line ends"
    VERBATIM)
  add_custom_target(mkkonv_docs ALL DEPENDS ${readme_text})

  # strip writes the time of day into the PE header unless it is given a
  # time; the link writes none, and neither must the strip. The package's
  # date comes back for the entries of the ZIP.
  install(CODE "
    set(mkkonv_package_date \"\$ENV{SOURCE_DATE_EPOCH}\")
    set(ENV{SOURCE_DATE_EPOCH} 0)")
  install(TARGETS mkkonv RUNTIME DESTINATION .)
  install(CODE "
    if(mkkonv_package_date STREQUAL \"\")
      unset(ENV{SOURCE_DATE_EPOCH})
    else()
      set(ENV{SOURCE_DATE_EPOCH} \${mkkonv_package_date})
    endif()")
  install(FILES ${readme_text} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  set(manual_gz ${CMAKE_BINARY_DIR}/doc/mkkonv.1.gz)
  set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  foreach(pair "${MKKONV_MANUAL}|${manual_gz}"
               "${CMAKE_SOURCE_DIR}/docs/changelog|${changelog_gz}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 input)
    list(GET pair 1 output)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DINPUT=${input}
              -DOUTPUT=${output} -P ${MKKONV_DOC_FILES}
      DEPENDS ${input} ${MKKONV_DOC_FILES}
      VERBATIM)
  endforeach()
  add_custom_target(mkkonv_docs ALL DEPENDS ${manual_gz} ${changelog_gz})

  # One component a package, each holding every file; they differ only in
  # the architecture CPack writes into the control file. A plain
  # `cmake --install` installs the first component alone, so that it puts
  # and lists each file once: the others are left out of it like
  # README.Debian and the lintian override, which are the Debian package's
  # own and install only as part of a component, that is into a package.
  set(MKKONV_DEB_ARCHITECTURES i386 amd64)
  list(GET MKKONV_DEB_ARCHITECTURES 0 plain_architecture)
  foreach(architecture IN LISTS MKKONV_DEB_ARCHITECTURES)
    if(architecture STREQUAL plain_architecture)
      set(plain_install "")
    else()
      set(plain_install EXCLUDE_FROM_ALL)
    endif()
    install(TARGETS mkkonv RUNTIME DESTINATION bin COMPONENT ${architecture} ${plain_install})
    # strip keeps the compiler's version notes, which no one reads.
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/mkkonv\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${architecture} ${plain_install})
    install(FILES ${manual_gz} DESTINATION share/man/man1
      COMPONENT ${architecture} ${plain_install})
    install(FILES docs/copyright ${changelog_gz} DESTINATION share/doc/mkkonv
      COMPONENT ${architecture} ${plain_install})
    install(FILES docs/README.Debian DESTINATION share/doc/mkkonv
      COMPONENT ${architecture} EXCLUDE_FROM_ALL)
    install(FILES docs/lintian-overrides DESTINATION share/lintian/overrides
      RENAME mkkonv COMPONENT ${architecture} EXCLUDE_FROM_ALL)
  endforeach()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  # The folders of the packages are 0755 whatever the builder's umask.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_folder_modes.cmake)
  set(CPACK_COMPONENTS_ALL ${MKKONV_DEB_ARCHITECTURES})
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME mkkonv)
set(CPACK_PACKAGE_VENDOR mkkonv)
set(CPACK_PACKAGE_CONTACT "mkkonv maintainers <maintainers@users.noreply.c-seed-fa6648c1.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch line that turns a PostScript file into a PDF page")
set(CPACK_PACKAGE_DESCRIPTION [=[
mkkonv takes a page width and height in millimetres (a whole number
followed by five characters it drops, as in 210.0000), prints them in
PostScript points and writes the batch file c:\dokwan\konv.bat: one command
line that runs the PostScript interpreter with the pdfwrite device and that
page size on c:\dokwan\temp.ps. It runs neither the batch file nor the
interpreter.

This is the Linux build of the 32-bit Windows console program. It finds
drive C where Wine does, in $WINEPREFIX/drive_c or ~/.wine/drive_c, so it
writes the file that a Windows program run under Wine reads.]=])
set(CPACK_PACKAGE_FILE_NAME mkkonv-${PROJECT_VERSION}-${MKKONV_TARGET_OS})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# The description holds backslashes and a dollar sign.
set(CPACK_VERBATIM_VARIABLES ON)

# The package is statically linked: no dependencies at all. What runs the
# batch file it writes is Wine's command interpreter.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
# A component's package takes neither the package's name nor its
# description unless told.
foreach(architecture IN LISTS MKKONV_DEB_ARCHITECTURES)
  string(TOUPPER ${architecture} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME mkkonv)
  set(CPACK_DEBIAN_${component}_PACKAGE_ARCHITECTURE ${architecture})
  set(CPACK_DEBIAN_${component}_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
endforeach()

include(CPack)
