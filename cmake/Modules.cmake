# A module is a static library made of every .cpp under its folder, so that adding a file
# never needs an edit here. A module with no sources yet becomes an empty interface target.
function(varsk_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Sources compiled in batches (a unity build): the test binaries' sources share most of their
# headers (GoogleTest, the platform, the sim), and so do the platform's and the sim's, which a
# batch then parses once rather than once a file. So a name at namespace scope in such a source
# must be unique within its target; a configure with -DVARSK_BATCH=0 puts each target in one
# batch and shows every clash.
option(VARSK_UNITY "Compile the platform, the sim and the tests in batches of sources" ON)
set(VARSK_BATCH 8 CACHE STRING "Sources per batch when VARSK_UNITY is on (0: all of a target)")
function(varsk_batch target)
  if(VARSK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARSK_BATCH})
    # In a batch every source is an included file, and GCC warns of a type there that uses one
    # from an anonymous namespace (a test fixture, a private state), as it would in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# One GoogleTest binary per test folder, compiled in batches; each test case is its own CTest
# test, so every case runs in a fresh process with fresh singletons. PCH names the precompiled
# header's host (cmake/Precompiled.cmake), varsk_pch_test unless said.
include(GoogleTest)
function(varsk_test_binary name dir)
  cmake_parse_arguments(ARG "" "PCH" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  if(NOT ARG_PCH)
    set(ARG_PCH varsk_pch_test)
  endif()
  varsk_use_pch(${name} ${ARG_PCH})
  varsk_batch(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 240 ENVIRONMENT "VARSK_RESOURCES=${CMAKE_SOURCE_DIR}/resources")
endfunction()
