# crv_library(<target> [QT] [DEPS <targets>...])
#
# One library per folder: every .cpp directly in the folder (and its private/
# subfolder) is part of it, and every .cpp in its tests/ folder is part of one
# test executable <target>_tests registered with ctest. Sources are globbed so that
# adding a file needs no edit here.

# How much of Qt a library sees through its dependencies: 0 none, 1 Qt Core only,
# 2 the GUI modules as well.
function(crv_qt_level out)
  set(level 0)
  foreach(dep IN LISTS ARGN)
    set(dep_level 0)
    if(dep STREQUAL "Qt6::Core")
      set(dep_level 1)
    elseif(dep MATCHES "^Qt6::")
      set(dep_level 2)
    elseif(TARGET ${dep})
      get_target_property(dep_level ${dep} CRV_QT_LEVEL)
      if(NOT dep_level)
        set(dep_level 0)
      endif()
    endif()
    if(dep_level GREATER level)
      set(level ${dep_level})
    endif()
  endforeach()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# Nearly every source includes the same standard, Qt and GoogleTest headers, and
# parsing them again for each file was about half of a whole build's time: each
# target parses them once into a precompiled header. Loading one (140 to 220 MB)
# costs each file about as much as a library without Qt's widgets spends parsing
# what it includes, so only the window libraries and the test programs make one.
function(crv_precompile_common_headers target qt_level with_tests)
  if(NOT CRV_PRECOMPILED_HEADERS OR (qt_level LESS 2 AND NOT with_tests))
    return()
  endif()
  set(headers <algorithm> <array> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
      <filesystem> <functional> <map> <memory> <optional> <set> <string>
      <string_view> <utility> <vector>)
  if(qt_level GREATER_EQUAL 1)
    list(APPEND headers <QDir> <QFile> <QFileInfo> <QString> <QTemporaryDir>
         <QtCore/qmetatype.h>)
  endif()
  if(qt_level GREATER_EQUAL 2)
    list(APPEND headers <QAction> <QApplication> <QComboBox> <QKeyEvent> <QLabel>
         <QLineEdit> <QMdiArea> <QMdiSubWindow> <QMenu> <QMouseEvent> <QPainter>
         <QPointer> <QScreen> <QTimer> <QWidget>)
  endif()
  if(with_tests)
    # The test paths' names (cmake/test_paths.h) come in with the common headers;
    # without precompiled headers crv_library includes the file on its own.
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h> <cmake/test_paths.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Each test's name begins with its library's, so `ctest -R <library>` runs that
# library's tests alone. Started one process per test, a test spent about a second
# starting Qt and the sanitizers' run time, most of a whole run's time; so a
# library's tests run in a few processes, each a share of them (GoogleTest's
# shards), about one for every three test files. CRV_TEST_EACH_IN_OWN_PROCESS
# lists every test with ctest instead, each in a process of its own.
option(CRV_TEST_EACH_IN_OWN_PROCESS "Run every test in a process of its own" OFF)

function(crv_register_tests target test_sources)
  set(environment "QT_QPA_PLATFORM=offscreen")
  if(CRV_SANITIZE)
    list(APPEND environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.txt")
  endif()
  if(CRV_TEST_EACH_IN_OWN_PROCESS)
    gtest_discover_tests(${target}_tests
      TEST_PREFIX "${target}."
      PROPERTIES ENVIRONMENT "${environment}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
    return()
  endif()
  list(LENGTH test_sources files)
  math(EXPR shards "(${files} + 2) / 3")
  if(shards GREATER 8)
    set(shards 8)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.part${shard} COMMAND ${target}_tests)
    set_tests_properties(${target}.part${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# crv_benchmark(<target>)
#
# A benchmark program is built by scripts/bench in a Release tree of its own; the
# instrumented tree CI builds leaves it out, as it runs no benchmark.
function(crv_benchmark target)
  if(CRV_SANITIZE)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# crv_test_paths(<test program> <NAME> <path> [<NAME> <path>...])
#
# Gives a test program the folders and files it finds at run time under the names
# cmake/test_paths.h declares. The absolute paths go into one small generated file
# of that program rather than into every test file's compile line, so the test
# objects do not depend on where the tree lies and the compiler cache serves a clone
# in another folder (CI's) from the developer's own builds.
function(crv_test_paths target)
  set(lines "// Made by the build: where ${target} finds its files.\nnamespace crv_test_paths {\n")
  set(names "")
  while(ARGN)
    list(POP_FRONT ARGN name path)
    string(TOLOWER "${name}" variable)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(APPEND lines "extern const char ${variable}[] = \"${path}\";\n")
    list(APPEND names ${variable})
  endwhile()
  string(APPEND lines "}  // namespace crv_test_paths\n")
  list(GET names 0 first)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_${first}.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
  target_sources(${target} PRIVATE ${file})
  # The generated file needs none of the common headers.
  set_source_files_properties(${file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Test files compiled a few to a translation unit: the common headers' templates
# and GoogleTest's machinery are then instantiated and compiled once for the batch
# rather than once for each file, which halves what the tests cost to compile.
# Each batch file includes its test files by their path under the source tree
# (found through the tree's include directory), so it reads the same in every
# clone and the compiler cache serves it. A folder's own main.cpp and a test file
# that declares Qt objects (its moc output included at its end) are compiled alone.
# Test files of one library share a translation unit, so names private to a file
# (in its unnamed namespace) must not be defined in another file of the same tests.
option(CRV_UNITY_TESTS "Compile each library's test files a few to a translation unit" ON)

# Writes one batch file including `files` by their path under the source tree.
function(crv_write_unity_unit unit heading)
  set(lines "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND lines "#include \"${path}\"\n")
  endforeach()
  file(GENERATE OUTPUT ${unit} CONTENT "// Made by the build: ${heading} compiled as one.\n${lines}")
endfunction()
set(CRV_UNITY_TEST_BATCH 8 CACHE STRING "Test files in one translation unit")

function(crv_unity_test_sources target out)
  set(alone "")
  set(batched "")
  foreach(source IN LISTS ARGN)
    get_filename_component(name ${source} NAME)
    file(STRINGS ${source} qt_object REGEX "Q_OBJECT")
    if(name STREQUAL "main.cpp" OR qt_object)
      list(APPEND alone ${source})
    else()
      list(APPEND batched ${source})
    endif()
  endforeach()
  list(SORT batched)
  set(units "")
  set(batch "")
  list(LENGTH batched remaining)
  foreach(source IN LISTS batched)
    list(APPEND batch ${source})
    math(EXPR remaining "${remaining} - 1")
    list(LENGTH batch count)
    if(count EQUAL CRV_UNITY_TEST_BATCH OR remaining EQUAL 0)
      list(LENGTH units index)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/tests_${index}.cpp)
      crv_write_unity_unit(${unit} "test files" ${batch})
      list(APPEND units ${unit})
      set(batch "")
    endif()
  endforeach()
  set(${out} ${units} ${alone} PARENT_SCOPE)
endfunction()

# A library's own files compiled a few to a translation unit, as its tests are:
# the headers they share (Qt's above all) are parsed once for the batch, which was
# most of what a library cost to compile. cmake/unity_batches.py puts two files in
# one batch only when neither defines a name the other defines or uses, so sharing
# a unit changes neither what compiles nor which function a call reaches; files
# that define macros, open a namespace for all that follows or declare Qt objects
# compile alone. The batches are made when the tree is configured.
option(CRV_UNITY_LIBRARIES "Compile each library's files a few to a translation unit" ON)
set(CRV_UNITY_LIBRARY_BATCH 8 CACHE STRING "Library files in one translation unit")
find_program(CRV_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)

function(crv_unity_library_sources target out)
  if(NOT CRV_UNITY_LIBRARIES OR NOT CRV_PYTHON3)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  execute_process(
    COMMAND ${CRV_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py
            ${CRV_UNITY_LIBRARY_BATCH} ${ARGN}
    OUTPUT_VARIABLE batches
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${target}: could not batch its files (${failed})")
  endif()
  string(REPLACE "\n" ";" batches "${batches}")
  set(compiled "")
  set(index 0)
  foreach(batch IN LISTS batches)
    if(batch STREQUAL "")
      continue()
    endif()
    string(REPLACE ":" ";" files "${batch}")
    list(LENGTH files count)
    if(count EQUAL 1)
      list(APPEND compiled ${files})
      continue()
    endif()
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/sources_${index}.cpp)
    crv_write_unity_unit(${unit} "library files" ${files})
    list(APPEND compiled ${unit})
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

function(crv_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/private/*.cpp)
  if(NOT sources)
    return()
  endif()
  # A dependency that is not a target yet (its folder has no code so far) is left
  # out rather than turned into a linker flag.
  set(deps "")
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      list(APPEND deps ${dep})
    else()
      message(STATUS "${target}: dependency ${dep} is not built yet")
    endif()
  endforeach()
  crv_unity_library_sources(${target} compiled ${sources})
  # The headers are listed so that Qt's moc still finds the classes declared in
  # them when their source files are compiled inside a batch.
  file(GLOB headers CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/private/*.h)
  add_library(${target} STATIC ${compiled} ${headers})
  if(CRV_SANITIZE AND target IN_LIST CRV_ADDRESS_SANITIZER_ONLY)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${deps})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  crv_qt_level(qt_level ${deps})
  set_target_properties(${target} PROPERTIES CRV_QT_LEVEL ${qt_level})
  crv_precompile_common_headers(${target} ${qt_level} OFF)

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    if(CRV_UNITY_TESTS)
      crv_unity_test_sources(${target}_tests compiled ${test_sources})
    else()
      set(compiled ${test_sources})
    endif()
    add_executable(${target}_tests ${compiled})
    # A tests/main.cpp of the folder's own (a QApplication for window tests)
    # takes the place of GoogleTest's.
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/main.cpp)
      set(test_main "")
    else()
      set(test_main GTest::gtest_main)
    endif()
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gmock ${test_main})
    set_target_properties(${target}_tests PROPERTIES AUTOMOC ON)
    # Under the sanitizers the test files themselves are built unoptimised (they
    # are mostly GoogleTest's generated code, a quarter quicker to compile at -O0),
    # with AddressSanitizer only and no debug information: they read no bytes from
    # outside the program, and the undefined-behaviour checks cost a third of their
    # compile time. The libraries they exercise, where the tests spend their time,
    # keep -O1 and their checks and line tables, so a finding there still names its
    # file and line.
    if(CRV_SANITIZE)
      target_compile_options(${target}_tests PRIVATE -O0 -fno-sanitize=undefined -g0)
    endif()
    crv_precompile_common_headers(${target}_tests ${qt_level} ON)
    if(NOT CRV_PRECOMPILED_HEADERS)
      target_compile_options(${target}_tests PRIVATE
        -include ${PROJECT_SOURCE_DIR}/cmake/test_paths.h)
    endif()
    crv_test_paths(${target}_tests
      CRV_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      CRV_PROGRAM_DIR "${CRV_PROGRAM_DIR}")
    crv_register_tests(${target} "${test_sources}")
  endif()
endfunction()
