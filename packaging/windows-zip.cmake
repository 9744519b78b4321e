# The Windows package: a zip as Windows users expect one, made by CPack
# (`cpack -G ZIP` in the windows build, or `cmake --build build/windows
# --target package`): datvista-VERSION-win64.zip, whose one folder holds
# datvista.exe, the README and the licence as text files with Windows line
# endings (Notepad shows them), and the documents the README links to. No
# installer: the program runs from wherever the folder is unpacked.

install(TARGETS datvista RUNTIME DESTINATION .)

# The texts with CRLF line endings, made again whenever their source changes
# (configure_file's copy ties them to it).
set(DATVISTA_PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
foreach(text README.md:README.txt LICENSE:LICENSE.txt)
  string(REPLACE ":" ";" text "${text}")
  list(GET text 0 source)
  list(GET text 1 target)
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${DATVISTA_PACKAGING_DIR}/${source}.copy COPYONLY)
  file(READ ${DATVISTA_PACKAGING_DIR}/${source}.copy content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${DATVISTA_PACKAGING_DIR}/${target} "${content}")
  install(FILES ${DATVISTA_PACKAGING_DIR}/${target} DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/benchmarks.md ${PROJECT_SOURCE_DIR}/docs/layout-of-the-code.md
  ${PROJECT_SOURCE_DIR}/docs/presenters.md ${PROJECT_SOURCE_DIR}/docs/trace-file.md
  ${PROJECT_SOURCE_DIR}/docs/viewer.png ${PROJECT_SOURCE_DIR}/docs/windows.md
  DESTINATION docs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME datvista)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME datvista-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
