# One static library per source folder. Sources are found by glob so that adding a file
# does not mean editing a shared list.
set(QUILLMAR_PCH <QString> <QByteArray> <QList> <QVector> <QMap> <QHash> <memory> <string> <vector> <map> <stdexcept> <cstdint>)

# One precompiled header for all libraries and one for all test programs: a copy per target
# costs about 100 MB each. The targets reusing one are compiled with the same options (Qt's
# -fPIC, the warnings, the build type); -Winvalid-pch reports any that drifts apart.
function(quillmar_pch_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  # The header is all it builds; its one source file is empty.
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE Qt5::Core ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${QUILLMAR_PCH} ${ARG_HEADERS})
endfunction()

# A library hands its dependants its own folder only, not the whole source tree: the build
# tree holds, per library, an include folder with one link named like the source folder
# ("include/document_people/document/people" -> document/people), so "folder/header.h"
# reaches exactly the libraries a target links, and a missing link fails at compile time.
# Which folder may use which is docs/layers.md's business (tests/layers checks it).
set(QUILLMAR_HEADER_LINKS ${CMAKE_BINARY_DIR}/include)

# The files listed as exceptions in docs/layers.md include headers of libraries their own
# does not link; a library holding one sees the whole source tree privately until it goes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/layers.md)
file(READ ${CMAKE_SOURCE_DIR}/docs/layers.md layers_text)
string(REGEX MATCH "```layer-exceptions\n[^`]*```" layers_text "${layers_text}")
string(REGEX MATCHALL "\n[^#\n][^\n]* ->" QUILLMAR_LAYER_EXCEPTION_FILES "${layers_text}")
list(TRANSFORM QUILLMAR_LAYER_EXCEPTION_FILES REPLACE "^\n *| *->$" "")
unset(layers_text)

function(quillmar_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(headers ${QUILLMAR_HEADER_LINKS}/${name})
  get_filename_component(parent ${headers}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${headers}/${folder} SYMBOLIC)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # A folder's main.cpp is its program's, not its library's.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A folder whose code is still to come links as nothing.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${headers})
  foreach(file ${QUILLMAR_LAYER_EXCEPTION_FILES})
    if(file MATCHES "^${folder}/")
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
      break()
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM quillmar_pch)
endfunction()

# One test executable per test folder; every *.cpp below it is part of it.
#
# ctest runs a program as a few shards, not one process per case: shard i of n is the
# program with GTEST_TOTAL_SHARDS=n and GTEST_SHARD_INDEX=i, and runs every n-th case. The
# number of processes then stays put as cases are added. A program's shard count is
# QUILLMAR_TEST_SHARDS_<program> (tests/CMakeLists.txt sets it for the long ones), else 1.
# The brief output prints a failing case's name and failure lines (and tests/support names
# a case that crashes or hangs), which ctest --output-on-failure shows.
function(quillmar_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM quillmar_test_pch)
  set(shards 1)
  if(QUILLMAR_TEST_SHARDS_${name})
    set(shards ${QUILLMAR_TEST_SHARDS_${name}})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name})
    if(shards GREATER 1)
      set(test ${name}/${number}of${shards})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLMAR_SOURCE_DIR=${CMAKE_SOURCE_DIR};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      LABELS ${name})
  endforeach()
endfunction()
