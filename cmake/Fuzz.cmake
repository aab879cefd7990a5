# When clang is present, the fuzz targets are built in a nested clang build and run under
# AddressSanitizer as CTest tests, sharing one budget of time between them. A longer run is
# one by hand: build/fuzz/tests/fuzz/NAME -max_total_time=SECONDS.
file(GLOB fuzz_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
find_program(CLANG_EXECUTABLE clang)
if(CLANGXX_EXECUTABLE AND CLANG_EXECUTABLE AND fuzz_sources)
  include(ExternalProject)
  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
  ExternalProject_Add(varsk_fuzz
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${fuzz_dir}
    CMAKE_ARGS -G Ninja -DVARSK_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
               -DCMAKE_C_COMPILER=${CLANG_EXECUTABLE} -DCMAKE_CXX_COMPILER=${CLANGXX_EXECUTABLE}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(VARSK_FUZZ_SECONDS 64 CACHE STRING "How long the fuzz targets run under CTest, in all")
  list(LENGTH fuzz_sources fuzz_count)
  math(EXPR fuzz_each "${VARSK_FUZZ_SECONDS} / ${fuzz_count}")
  if(fuzz_each LESS 1)
    set(fuzz_each 1)
  endif()
  foreach(src IN LISTS fuzz_sources)
    get_filename_component(name ${src} NAME_WE)
    add_test(NAME ${name}
      COMMAND ${fuzz_dir}/tests/fuzz/${name} -max_total_time=${fuzz_each}
              -rss_limit_mb=2048 -print_final_stats=1)
    # The longest tests start first, so that none of them is left running alone at the end
    # of a parallel run; later runs order by the times CTest records.
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz COST ${fuzz_each})
  endforeach()
endif()
