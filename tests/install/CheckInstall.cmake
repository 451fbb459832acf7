# Installs the build BUILD_DIR into a fresh PREFIX and checks the tree a desktop needs:
# the programs, the help page where the program looks for it, the desktop entry, the icon and
# the NIB type. Run by ctest as: cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(failures "")
function(fail what)
  set(failures "${failures}  ${what}\n" PARENT_SCOPE)
endfunction()

foreach(f bin/lumko bin/lumko-nib share/lumko/Lumko.html share/applications/example.lumko.Lumko.desktop
          share/icons/hicolor/scalable/apps/lumko.svg
          share/icons/hicolor/scalable/mimetypes/application-x-lumko-nib.svg
          share/mime/packages/lumko.xml share/man/man1/lumko.1.gz share/man/man1/lumko-nib.1.gz)
  if(NOT EXISTS "${PREFIX}/${f}")
    fail("missing ${f}")
  endif()
endforeach()
foreach(f bin/lumko bin/lumko-nib)
  if(EXISTS "${PREFIX}/${f}" AND NOT IS_DIRECTORY "${PREFIX}/${f}")
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PREFIX}/${f}" UNRESOLVED_DEPENDENCIES_VAR missing_libs)
    if(missing_libs)
      fail("${f} needs libraries that are not found: ${missing_libs}")
    endif()
  endif()
endforeach()

# The manual pages are compressed as Debian wants them: gzip, without the name or a time stamp
# (bytes 4-7 are the time, byte 3 the flags, FNAME being 08).
foreach(f share/man/man1/lumko.1.gz share/man/man1/lumko-nib.1.gz)
  if(EXISTS "${PREFIX}/${f}")
    file(READ "${PREFIX}/${f}" head LIMIT 8 HEX)
    if(NOT head MATCHES "^1f8b08[0-9a-f][0-7]00000000$")
      fail("${f} is not compressed with gzip -n: ${head}")
    endif()
  endif()
endforeach()

# The help page is the one of the sources, and where the program looks: ../share/lumko from bin.
file(READ "${PREFIX}/share/lumko/Lumko.html" page)
if(NOT page MATCHES "<title>Lumko help</title>")
  fail("share/lumko/Lumko.html is not the help page")
endif()

file(READ "${PREFIX}/share/applications/example.lumko.Lumko.desktop" entry)
foreach(line "Exec=lumko %f" "Icon=lumko" "MimeType=application/x-lumko-nib;" "Type=Application")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    fail("example.lumko.Lumko.desktop lacks the line ${line}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/example.lumko.Lumko.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    fail("desktop-file-validate: ${out}${err}")
  endif()
else()
  message(STATUS "desktop-file-validate not found: the entry's syntax is not checked")
endif()

# The type as shared-mime-info compiled it (the install runs update-mime-database when present).
find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  file(STRINGS "${PREFIX}/share/mime/globs2" globs REGEX "lumko")
  if(NOT globs STREQUAL "50:application/x-lumko-nib:*.nib")
    fail("globs2 has \"${globs}\" for the NIB type")
  endif()
  file(READ "${PREFIX}/share/mime/magic" magic HEX)
  # [60:application/x-lumko-nib]\n>0=\0\4NIB\1\n
  string(HEX "[60:application/x-lumko-nib]" section)
  string(FIND "${magic}" "${section}0a3e303d00044e494201" at)
  if(at EQUAL -1)
    fail("the magic of the NIB type is not NIB\\x01 at offset 0: ${magic}")
  endif()
  file(READ "${PREFIX}/share/applications/mimeinfo.cache" cache)
  if(EXISTS "${PREFIX}/share/applications/mimeinfo.cache" AND
     NOT cache MATCHES "application/x-lumko-nib=example.lumko.Lumko.desktop;")
    fail("mimeinfo.cache does not name example.lumko.Lumko.desktop for the NIB type")
  endif()
else()
  message(STATUS "update-mime-database not found: the type is not compiled")
endif()

# The installed programs run.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LUMKO_SETTINGS} "${PREFIX}/settings-of-the-test.reg")
execute_process(COMMAND "${PREFIX}/bin/lumko" --help RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Usage: lumko \\[--new-instance\\] \\[FILE\\]")
  fail("lumko --help: ${rc} ${out}${err}")
endif()
foreach(program lumko lumko-nib)
  execute_process(COMMAND "${PREFIX}/bin/${program}" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} [0-9]+\\.[0-9]+\\.[0-9]+\n$")
    fail("${program} --version: ${rc} ${out}${err}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/lumko-nib" check "${PREFIX}/share/lumko/Lumko.html"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 1)
  fail("lumko-nib check of a file that is no notebook gave ${rc}, not 1")
endif()

file(REMOVE_RECURSE "${PREFIX}")
if(failures)
  message(FATAL_ERROR "The installed tree is not right:\n${failures}")
endif()
