find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Svg)
# Jobs go to the print server through its own library, which tells when one is refused.
find_package(Cups REQUIRED)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

add_library(lumko_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/resources/lumko.qrc
)
file(GLOB LUMKO_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/shell/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printing/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange/*Command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange/*Dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchange/*Form.cpp
)
target_sources(lumko_ui PRIVATE ${LUMKO_UI_SOURCES})
target_include_directories(lumko_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumko_ui PUBLIC lumko_core Qt6::Widgets Qt6::Network Qt6::PrintSupport Qt6::Svg)
target_link_libraries(lumko_ui PRIVATE Cups::Cups)
if(TARGET lumko_exchange)
  target_link_libraries(lumko_ui PUBLIC lumko_exchange)
endif()

add_executable(lumko app/lumko.cpp)
# The desktop ties the windows to the entry (and its icon) by this name.
target_compile_definitions(lumko PRIVATE LUMKO_DESKTOP_ID="${LUMKO_DESKTOP_ID}")
target_link_libraries(lumko PRIVATE lumko_ui)

# The help page is found next to the program (here, in the build tree) or in the installed tree.
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/Lumko.html ${CMAKE_CURRENT_BINARY_DIR}/Lumko.html COPYONLY)

include(GNUInstallDirs)
install(TARGETS lumko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/Lumko.html DESTINATION ${CMAKE_INSTALL_DATADIR}/lumko)
# The desktop entry and the AppStream component, under one id (cmake/Package.cmake).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/${LUMKO_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_CURRENT_LIST_DIR}/resources/lumko.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${LUMKO_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${LUMKO_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/lumko.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/lumko.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
        RENAME application-x-lumko-nib.svg)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resources/lumko-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME lumko.xml)
# The desktop's caches, so that the type and the entry work at once; a staged install (DESTDIR)
# leaves them to the package's own triggers.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    find_program(LUMKO_UPDATE_MIME update-mime-database)
    if(LUMKO_UPDATE_MIME)
      execute_process(COMMAND "${LUMKO_UPDATE_MIME}" "${share}/mime" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "update-mime-database failed on ${share}/mime")
      endif()
    endif()
    find_program(LUMKO_UPDATE_DESKTOP update-desktop-database)
    if(LUMKO_UPDATE_DESKTOP)
      execute_process(COMMAND "${LUMKO_UPDATE_DESKTOP}" -q "${share}/applications")
    endif()
    find_program(LUMKO_UPDATE_ICONS gtk-update-icon-cache)
    if(LUMKO_UPDATE_ICONS)
      execute_process(COMMAND "${LUMKO_UPDATE_ICONS}" -q -t -f "${share}/icons/hicolor"
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
]])
