# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a built tree.
# The shared-mime-info, desktop-file-utils and hicolor-icon-theme packages update their caches
# through dpkg file triggers on the folders we install into, so the package needs no maintainer
# scripts of its own.
include(GNUInstallDirs)

# The desktop file and the AppStream component share one reverse-domain id (the web site's).
set(LUMKO_DESKTOP_ID example.lumko.Lumko)
# The day this version was released, for the software centres' release list and the changelog.
set(LUMKO_RELEASE_DATE 2026-12-25)

# Debian's changelog date format from the metadata's release date, so both say the same day.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _date "${LUMKO_RELEASE_DATE}")
if(NOT _date)
  message(FATAL_ERROR "LUMKO_RELEASE_DATE must be YYYY-MM-DD, not \"${LUMKO_RELEASE_DATE}\"")
endif()
set(LUMKO_CHANGELOG_DATE "")
execute_process(COMMAND date -u -R -d "${LUMKO_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE LUMKO_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR LUMKO_CHANGELOG_DATE STREQUAL "")
  message(FATAL_ERROR "date could not format ${LUMKO_RELEASE_DATE} for the changelog")
endif()

set(_doc ${CMAKE_INSTALL_DATADIR}/doc/lumko)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog.in
               ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# gzip -n: no name or time stamp in the header, so the same sources give the same package.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
                   COMMENT "Compressing the package's changelog")
add_custom_target(lumko_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
              ${CMAKE_CURRENT_LIST_DIR}/../packaging/copyright
        DESTINATION ${_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumko developers")
set(CPACK_PACKAGE_CONTACT "The Lumko developers <notes@lumko.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Staged through DESTDIR with the prefix /usr: the install's own cache updates (src/ui.cmake)
# see DESTDIR and leave both the staging tree and this machine's caches alone.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tree-type notebook for plain-text notes")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME lumko)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Lumko developers <notes@lumko.example>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lumko.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Import reads CherryTree's SQLite notebooks through Qt's SQLite driver, a plugin that no
# binary links, so dpkg-shlibdeps cannot find it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# The long text under the summary; CPack indents it and marks the empty line for dpkg.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumko keeps notes in a tree of named sections, each with a page of plain
text, all in one notebook file (NIB). Sections can be added, moved, sorted
and searched; pages can be printed, exported and mailed.

The package also holds lumko-nib, a command-line tool that checks notebook
files, lists their sections and prints their pages.")

include(CPack)
