set(KXW_WARNINGS -Wall -Wextra)
# In a batch a source's own classes count as a header's, so GCC would warn of every file-local type they hold.
if(KXW_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KXW_WARNINGS -Wno-subobject-linkage)
endif()

# clang 14 cannot emit edge counters, nor some UBSan checks, for coroutines
# under AddressSanitizer; sources with coroutines keep comparison tracing and
# AddressSanitizer only in fuzz builds.
function(kxw_coroutine_sources)
  if(KXW_BUILD_FUZZ)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES
                                COMPILE_OPTIONS "-fno-sanitize-coverage=inline-8bit-counters;-fno-sanitize=undefined")
  endif()
endfunction()

# kxw_area_library(<area> <library below>): the area's static library, kxw_<area>; the sources of
# the area's folders join it with target_sources(kxw_<area> ...).
function(kxw_area_library area below)
  add_library(kxw_${area} STATIC)
  target_include_directories(kxw_${area} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kxw_${area} PRIVATE ${KXW_WARNINGS})
  target_link_libraries(kxw_${area} PUBLIC ${below})
  if(KXW_DEBUG_FLAG)
    target_compile_definitions(kxw_${area} PUBLIC KXW_DEBUG_FLAG=1)
  endif()
endfunction()

# kxw_area_exports(<area> <sources...>): the area's export files, each declaring its types for the
# script host and registering itself when it is loaded. Nothing calls into them, so they are not in
# the area's library but in an object library, kxw_<area>_exports, that programs link whole.
function(kxw_area_exports area)
  set(exports kxw_${area}_exports)
  if(NOT TARGET ${exports})
    add_library(${exports} OBJECT)
    target_compile_options(${exports} PRIVATE ${KXW_WARNINGS})
    target_link_libraries(${exports} PUBLIC kxw_${area})
    if(KXW_UNITY_BUILD)
      set_target_properties(${exports} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    endif()
  endif()
  target_sources(${exports} PRIVATE ${ARGN})
endfunction()

# kxw_link_exports(<target> [<area>]): the export objects of <area> and every area below it (all
# areas without <area>).
function(kxw_link_exports target)
  foreach(area ${KXW_LAYERS})
    target_link_libraries(${target} PRIVATE $<TARGET_NAME_IF_EXISTS:kxw_${area}_exports>)
    if(area STREQUAL "${ARGV1}")
      break()
    endif()
  endforeach()
endfunction()

# kxw_add_test(<name> <sources...>): one GoogleTest program, registered with CTest. A test program
# of an area's folder sees the exports of that area and the areas below it.
function(kxw_add_test name)
  if(NOT KXW_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${KXW_WARNINGS})
  # The areas come before GoogleTest on the link line: a library member that GoogleTest's objects
  # could take a standard inline function from would otherwise be pulled in, with all it reaches.
  target_link_libraries(${name} PRIVATE kxw kxw_engine kxw_testing GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest's headers are most of a test source's compile: a batch parses them once.
  if(KXW_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" area "${folder}")
  if(area IN_LIST KXW_LAYERS)
    kxw_link_exports(${name} ${area})
  endif()
  # One process per program: a sanitised process takes a quarter of a second to start and end, most of
  # a test's time, and tests of one program must not lean on running alone.
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# kxw_add_bench(<name> <sources...>): one Google Benchmark program.
function(kxw_add_bench name)
  if(NOT KXW_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${KXW_WARNINGS})
  target_link_libraries(${name} PRIVATE kxw kxw_engine kxw_testing benchmark::benchmark)
  kxw_link_exports(${name})
  if(PROTOC_LIBRARY)
    target_link_libraries(${name} PRIVATE ${PROTOC_LIBRARY})
  endif()
endfunction()

# kxw_add_fuzz(<name> <sources...>): one libFuzzer target (clang, KXW_BUILD_FUZZ=ON).
function(kxw_add_fuzz name)
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kxw kxw_engine kxw_testing)
  kxw_link_exports(${name})
endfunction()

# kxw_link_loopback(<target>): a test or benchmark that runs a loopback server.
function(kxw_link_loopback target)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE kxw_loopback)
  endif()
endfunction()

# Tests of the bundle layer use real bundles made by the kxw-pack program and a
# loopback content-delivery server (cpp-httplib, a shared library on Debian).
function(kxw_use_packed_content target)
  if(NOT TARGET ${target})
    return()
  endif()
  target_compile_definitions(${target} PRIVATE KXW_PACK_PROGRAM="$<TARGET_FILE:kxw-pack>")
  add_dependencies(${target} kxw-pack)
  target_link_libraries(${target} PRIVATE kxw_pack)
  kxw_link_loopback(${target})
endfunction()
