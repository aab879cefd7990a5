cmake_minimum_required(VERSION 3.25)
# Fails when a source includes against the layers of the tree (README, "Layout"):
#   platform/  includes nothing above it
#   shared/    only itself and platform/
#   sim/       only itself, shared/ and platform/
#   app/       no feature folder, except in app/shell/, which puts the features together
#   a feature  (account, encyclopedia, activities, home, im) another feature only for a screen
#              it opens: a header named like a screen (...VC.h, ...VC_part.h, ...ViewController.h)
# Run as: cmake -DROOT=<source dir> -P cmake/CheckIncludes.cmake
set(features account encyclopedia activities home im)
set(screen_header "(VC|ViewController)(_[A-Za-z0-9]+)?\\.h$")

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp" "${ROOT}/shared/*.h" "${ROOT}/shared/*.cpp"
  "${ROOT}/sim/*.h" "${ROOT}/sim/*.cpp" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
foreach(feature IN LISTS features)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${feature}/*.h" "${ROOT}/${feature}/*.cpp")
  list(APPEND sources ${found})
endforeach()

set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" top "${source}")
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" to "${included}")
    # An include without a folder is the source's own neighbour.
    if(to STREQUAL included OR to STREQUAL top OR to STREQUAL "platform")
      continue()
    endif()
    set(allowed FALSE)
    if(top STREQUAL "shared")
      set(allowed FALSE)
    elseif(top STREQUAL "sim" OR top STREQUAL "app")
      if(to STREQUAL "shared")
        set(allowed TRUE)
      elseif(top STREQUAL "app" AND source MATCHES "^app/shell/" AND to IN_LIST features)
        set(allowed TRUE)
      endif()
    elseif(top IN_LIST features)
      if(to STREQUAL "shared" OR to STREQUAL "app")
        set(allowed TRUE)
      elseif(to IN_LIST features AND included MATCHES "${screen_header}")
        set(allowed TRUE)
      endif()
    endif()
    if(top STREQUAL "platform")
      set(allowed FALSE)
    endif()
    if(NOT allowed)
      string(APPEND faults "  ${source} includes \"${included}\"\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers (README, \"Layout\"):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources keep to the layers")
