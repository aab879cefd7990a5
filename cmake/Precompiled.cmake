# Precompiled headers: the standard headers nearly every source includes, nlohmann/json (about
# half of the sources) and GoogleTest (every test) are parsed once per flag set instead of once
# per source. GCC takes a precompiled header only where the macros it tests are defined alike,
# so each flag set has one host target whose header the others reuse:
#   varsk_pch_std      the standard headers: platform libraries that seldom touch JSON
#   varsk_pch_json     the standard headers and JSON: the app, the services, the sim
#   varsk_pch_test     the same with GoogleTest: test support, test binaries, benchmarks
#   varsk_pch_console  as varsk_pch_json, under readline's feature macros
# JSON in a precompiled header still costs a source that never uses it about a second (its
# headers instantiate the parser whether or not it is called), hence the plain one. Asio stays
# out: its headers emit code into every source, and only the network sources use it.
# Off unless -DVARSK_PCH=ON: with GCC 12 a clean Release build took 75 CPU-minutes with them
# against 57 without (loading the 90-170 MB header and the template instantiations it leaves to
# every source outweigh the parsing it saves); the batches of sources (cmake/Modules.cmake)
# save more of that parsing.
option(VARSK_PCH "Compile against the precompiled headers below" OFF)
if(NOT VARSK_PCH)
  function(varsk_use_pch target host)
  endfunction()
  return()
endif()
set(VARSK_PCH_STD
  <algorithm> <array> <chrono> <cstdint> <deque> <filesystem> <functional> <iomanip> <list> <map>
  <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility>
  <variant> <vector>)

function(varsk_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PrecompiledHost.cpp)
  target_link_libraries(${name} PRIVATE Threads::Threads asio_standalone ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

varsk_pch_host(varsk_pch_std HEADERS ${VARSK_PCH_STD})
varsk_pch_host(varsk_pch_json HEADERS ${VARSK_PCH_STD} <nlohmann/json.hpp>
  DEPS nlohmann_json::nlohmann_json)
varsk_pch_host(varsk_pch_test HEADERS ${VARSK_PCH_STD} <nlohmann/json.hpp> <gtest/gtest.h>
  <gmock/gmock.h> DEPS nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
varsk_pch_host(varsk_pch_console HEADERS ${VARSK_PCH_STD} <nlohmann/json.hpp>
  DEPS nlohmann_json::nlohmann_json PkgConfig::READLINE)

# GCC before 13 drops a header's `#pragma GCC diagnostic` when it precompiles it, and libstdc++
# silences these three in <bits/char_traits.h> for its own inlined copies: without the pragma
# they fire on std::string code that is fine. Say for the whole source what the header said.
set(VARSK_PCH_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  set(VARSK_PCH_OPTIONS -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()

# Compiles the sources of `target` with the precompiled header of `host`.
function(varsk_use_pch target host)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} REUSE_FROM ${host})
    target_compile_options(${target} PRIVATE ${VARSK_PCH_OPTIONS})
  endif()
endfunction()
