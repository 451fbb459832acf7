find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Svg)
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
)
target_sources(lumko_ui PRIVATE ${LUMKO_UI_SOURCES})
target_include_directories(lumko_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumko_ui PUBLIC lumko_core Qt6::Widgets Qt6::Network Qt6::PrintSupport Qt6::Svg)

add_executable(lumko app/lumko.cpp)
target_link_libraries(lumko PRIVATE lumko_ui)
