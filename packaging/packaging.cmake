# What `cmake --install` puts in place, and the Debian package CPack makes of
# it (`cpack -G DEB` in a release build). Only the program, its manual page,
# the README and the licence are installed: the generator, benchmarks, tests
# and fuzz targets stay in the build. Windows has a zip of its own.

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-zip.cmake)
  return()
endif()

install(TARGETS datvista RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page gets the project's version and the folder of the documents,
# and is compressed as Debian wants it: -9, and -n so that no name or time
# stamp makes two builds differ. The build's page names the documents under
# the prefix configured; the page installed names them under the prefix it is
# installed with (--prefix may differ), so the install makes it again.
find_program(DATVISTA_GZIP gzip REQUIRED)
set(DATVISTA_PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(DATVISTA_MAN_PAGE ${DATVISTA_PACKAGING_DIR}/datvista.1)
set(DATVISTA_MAN_TEMPLATE ${DATVISTA_PACKAGING_DIR}/datvista.1.in)
set(DATVISTA_DOC_DIR "@DATVISTA_DOC_DIR@")
configure_file(${PROJECT_SOURCE_DIR}/docs/datvista.1 ${DATVISTA_MAN_TEMPLATE} @ONLY)
set(DATVISTA_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
configure_file(${DATVISTA_MAN_TEMPLATE} ${DATVISTA_MAN_PAGE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${DATVISTA_PACKAGING_DIR}/changelog COPYONLY)
add_custom_command(OUTPUT ${DATVISTA_MAN_PAGE}.gz
  COMMAND ${DATVISTA_GZIP} -9nkf ${DATVISTA_MAN_PAGE}
  DEPENDS ${DATVISTA_MAN_PAGE} VERBATIM)
add_custom_command(OUTPUT ${DATVISTA_PACKAGING_DIR}/changelog.gz
  COMMAND ${DATVISTA_GZIP} -9nkf ${DATVISTA_PACKAGING_DIR}/changelog
  DEPENDS ${DATVISTA_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(datvista_docs ALL
  DEPENDS ${DATVISTA_MAN_PAGE}.gz ${DATVISTA_PACKAGING_DIR}/changelog.gz)

# The documents' folder as the install places it: CPack installs under a
# staging folder of its own, the package's prefix given apart.
set(DATVISTA_INSTALLED_PAGE ${DATVISTA_PACKAGING_DIR}/installed/datvista.1)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(CPACK_PACKAGING_INSTALL_PREFIX)
    set(prefix \"\${CPACK_PACKAGING_INSTALL_PREFIX}\")
  endif()
  set(doc_dir \"${CMAKE_INSTALL_DOCDIR}\")
  if(NOT IS_ABSOLUTE \"\${doc_dir}\")
    set(doc_dir \"\${prefix}/\${doc_dir}\")
  endif()
  file(READ \"${DATVISTA_MAN_TEMPLATE}\" page)
  string(REPLACE \"@DATVISTA_DOC_DIR@\" \"\${doc_dir}\" page \"\${page}\")
  file(WRITE \"${DATVISTA_INSTALLED_PAGE}\" \"\${page}\")
  execute_process(COMMAND \"${DATVISTA_GZIP}\" -9nf \"${DATVISTA_INSTALLED_PAGE}\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${DATVISTA_INSTALLED_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The files under docs/ that the README links to, beside it, so that its
# links work where it is installed too.
install(FILES ${PROJECT_SOURCE_DIR}/docs/benchmarks.md ${PROJECT_SOURCE_DIR}/docs/layout-of-the-code.md
  ${PROJECT_SOURCE_DIR}/docs/presenters.md ${PROJECT_SOURCE_DIR}/docs/trace-file.md
  ${PROJECT_SOURCE_DIR}/docs/viewer.png ${PROJECT_SOURCE_DIR}/docs/windows.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The Debian copyright file and changelog go into the package only: a plain
# `cmake --install` leaves this component out. The package is native (its
# version has no Debian revision), so its changelog is changelog.gz.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${DATVISTA_PACKAGING_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# The hardening Debian builds its packages with, where it costs nothing:
# fortified libc calls in optimised builds (the sanitizer and fuzz builds
# keep their own checks) and a GOT made read-only at start. ELF only: a
# Windows exe has no GOT, and MinGW's fortified calls would need libssp.
if(NOT DATVISTA_SANITIZE AND NOT DATVISTA_FUZZ AND NOT WIN32)
  # On the ground room, so that every room above (and what links them) has it.
  target_compile_definitions(datvista_host PUBLIC $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(datvista PRIVATE LINKER:-z,relro,-z,now)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datvista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "datvista developers <datvista@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "converter of PlayStation picture archives to BMP, with a PC-98 viewer")
set(CPACK_PACKAGE_DESCRIPTION
  "datvista turns the picture archives of one PlayStation game (BG.DAT,
HITO.DAT, ITEM.DAT and the TIM archives) into uncompressed, line-doubled
4- and 8-bit Windows BMP files.

It can also show each picture on an emulated PC-9821 256-colour screen, in
a window on the desktop or as PNG frames written to a folder, wait for a key
and save the picture shown. Edited pictures, as BMP or PNG files, go back
into copies of the archives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Both components in the one package: everything `cmake --install` installs
# (the unnamed component) and the Debian files.
set(DATVISTA_MAIN_COMPONENT Unspecified)
if(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
  set(DATVISTA_MAIN_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};datvista;${DATVISTA_MAIN_COMPONENT};/"
  "${CMAKE_BINARY_DIR};datvista;debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the program links (libSDL2, libX11, libdeflate, libc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
