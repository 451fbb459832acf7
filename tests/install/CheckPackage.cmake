# Builds the Debian package of the built tree BUILD_DIR with CPack in WORK_DIR and checks it as
# a user's system would see it: the files, the control fields, lintian and the AppStream data.
# Run by ctest as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P CheckPackage.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(need program)
  find_program(found_${program} ${program})
  if(NOT found_${program})
    message(FATAL_ERROR "${program} is needed to check the package (apt-get install ${ARGN})")
  endif()
  set(${program} "${found_${program}}" PARENT_SCOPE)
endfunction()
need(dpkg-deb dpkg)
need(dpkg-shlibdeps dpkg-dev)
need(lintian lintian)
need(appstreamcli appstream)
need(file file)

get_filename_component(cmake_dir "${CMAKE_COMMAND}" DIRECTORY)
execute_process(COMMAND "${cmake_dir}/cpack" -G DEB -B "${WORK_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
                WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}\n${err}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${WORK_DIR}/lumko_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${WORK_DIR}/*.deb")
  message(FATAL_ERROR "cpack did not make lumko_${VERSION}_${arch}.deb but: ${made}")
endif()

set(failures "")
function(fail what)
  set(failures "${failures}  ${what}\n" PARENT_SCOPE)
endfunction()

# The files, each owned by root, and nothing of the desktop's caches: those belong to the
# packages whose triggers rebuild them.
execute_process(COMMAND "${dpkg-deb}" --contents "${deb}" OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --contents failed on ${deb}")
endif()
string(REPLACE "\n" ";" lines "${contents}")
set(paths "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[-dlrwxs]+ ([^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ \\./(.*)$")
    list(APPEND paths "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "root/root")
      fail("${CMAKE_MATCH_2} is owned by ${CMAKE_MATCH_1}")
    endif()
  elseif(NOT line STREQUAL "")
    fail("dpkg-deb --contents line not understood: ${line}")
  endif()
endforeach()
foreach(f usr/bin/lumko usr/bin/lumko-nib usr/share/lumko/Lumko.html
          usr/share/applications/example.lumko.Lumko.desktop
          usr/share/metainfo/example.lumko.Lumko.metainfo.xml
          usr/share/icons/hicolor/scalable/apps/lumko.svg
          usr/share/icons/hicolor/scalable/mimetypes/application-x-lumko-nib.svg
          usr/share/mime/packages/lumko.xml
          usr/share/doc/lumko/copyright usr/share/doc/lumko/changelog.gz
          usr/share/man/man1/lumko.1.gz usr/share/man/man1/lumko-nib.1.gz)
  if(NOT f IN_LIST paths)
    fail("the package lacks /${f}")
  endif()
endforeach()
foreach(p IN LISTS paths)
  if(NOT p MATCHES "^usr/" OR p MATCHES "mimeinfo\\.cache$|icon-theme\\.cache$"
     OR (p MATCHES "^usr/share/mime/." AND NOT p MATCHES "^usr/share/mime/packages/"))
    fail("the package holds /${p}, which is not ours to ship")
  endif()
endforeach()

# The control fields; Depends comes from dpkg-shlibdeps, so it names the Qt libraries.
foreach(pair "Package=lumko" "Version=${VERSION}" "Architecture=${arch}" "Section=editors"
             "Priority=optional" "Maintainer=The Lumko developers <notes@lumko.example>"
             "Homepage=https://lumko.example/")
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
  execute_process(COMMAND "${dpkg-deb}" --field "${deb}" ${CMAKE_MATCH_1}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value STREQUAL CMAKE_MATCH_2)
    fail("the field ${CMAKE_MATCH_1} is \"${value}\", not \"${CMAKE_MATCH_2}\"")
  endif()
endforeach()
execute_process(COMMAND "${dpkg-deb}" --field "${deb}" Depends OUTPUT_VARIABLE depends)
if(NOT depends MATCHES "libqt6widgets6" OR NOT depends MATCHES "libc6 \\(>=")
  fail("Depends does not come from the binaries: ${depends}")
endif()
# Import: the CommonMark library comes from the binaries, the SQLite driver plugin is named.
if(NOT depends MATCHES "libcmark" OR NOT depends MATCHES "libqt6sql6-sqlite")
  fail("Depends lacks what Import needs: ${depends}")
endif()
execute_process(COMMAND "${dpkg-deb}" --field "${deb}" Description OUTPUT_VARIABLE description)
if(NOT description MATCHES "^[^\n]+\n [^\n]+")
  fail("Description has no long text: ${description}")
endif()

# The unpacked tree: stripped programs, a valid AppStream component.
set(root "${WORK_DIR}/root")
execute_process(COMMAND "${dpkg-deb}" -x "${deb}" "${root}" RESULT_VARIABLE rc)
foreach(f usr/bin/lumko usr/bin/lumko-nib)
  execute_process(COMMAND "${file}" -b "${root}/${f}" OUTPUT_VARIABLE what)
  if(NOT what MATCHES "ELF" OR what MATCHES "not stripped|with debug_info")
    fail("/${f} is not a stripped program: ${what}")
  endif()
endforeach()
set(meta_file "${root}/usr/share/metainfo/example.lumko.Lumko.metainfo.xml")
if(NOT EXISTS "${meta_file}")
  message(FATAL_ERROR "The package ${deb} is not right:\n${failures}")
endif()
execute_process(COMMAND "${appstreamcli}" validate --no-net --explain
                        "${meta_file}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("appstreamcli validate:\n${out}${err}")
if(NOT rc EQUAL 0)
  fail("appstreamcli validate failed (${rc})")
endif()
file(READ "${meta_file}" meta)
if(NOT meta MATCHES "<release version=\"${VERSION}\" date=\"[0-9]+-[0-9]+-[0-9]+\"")
  fail("the metainfo's release is not ${VERSION}")
endif()

# lintian: errors fail, warnings are shown.
execute_process(COMMAND "${lintian}" --tag-display-limit 0 --fail-on error "${deb}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian:\n${out}${err}")
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)E: ")
  fail("lintian reports errors (${rc})")
endif()

if(failures)
  message(FATAL_ERROR "The package ${deb} is not right:\n${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
