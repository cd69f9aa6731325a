# crv_library(<target> [QT] [DEPS <targets>...])
#
# One library per folder: every .cpp directly in the folder (and its private/
# subfolder) is part of it, and every .cpp in its tests/ folder is part of one
# test executable <target>_tests registered with ctest. Sources are globbed so that
# adding a file needs no edit here.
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
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${deps})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_executable(${target}_tests ${test_sources})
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
    target_compile_definitions(${target}_tests PRIVATE
      CRV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      CRV_PROGRAM_DIR="${CRV_PROGRAM_DIR}")
    # Each test's name begins with its library's, so `ctest -R <library>` runs
    # that library's tests alone.
    gtest_discover_tests(${target}_tests
      TEST_PREFIX "${target}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
