# station_module(<folder> LINKS <targets...>)
# Builds src/<folder>/*.cpp into the static library kestrino_<folder>. New
# files are picked up at the next build without editing this list.
#
# A module sees only its own headers and those of the modules it links: its
# include root is a folder of the build tree holding one link, <folder> ->
# src/<folder>, and linking a module hands on that root. So
# `#include "feed/DataNetwork.h"` in a module that does not link the feed
# fails to build.
function(station_module name)
  cmake_parse_arguments(MOD "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp
    ${PROJECT_SOURCE_DIR}/src/${name}/*.h)
  set(root ${PROJECT_BINARY_DIR}/module-include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  add_library(kestrino_${name} STATIC ${sources})
  target_include_directories(kestrino_${name} PUBLIC ${root})
  target_link_libraries(kestrino_${name} PUBLIC ${MOD_LINKS})
  target_compile_definitions(kestrino_${name} PRIVATE
    KESTRINO_VERSION="${PROJECT_VERSION}")
endfunction()

# station_tests(<folder> LINKS <targets...>)
# Every tests/<folder>/tst_*.cpp becomes one QtTest executable and one ctest
# test of the same name, run on the offscreen platform.
function(station_tests folder)
  cmake_parse_arguments(T "" "" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${T_LINKS} kestrino_testsupport Qt6::Test)
    target_compile_definitions(${name} PRIVATE
      KESTRINO_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
      KESTRINO_BUILD_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 600
      LABELS ${folder})
  endforeach()
endfunction()
