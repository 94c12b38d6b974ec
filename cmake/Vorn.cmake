# Shared build rules: warnings as errors, optional sanitizers and thread checks, precompiled headers,
# one static library per folder, one GoogleTest executable per test folder.

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(EXPAT REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(vorn_options INTERFACE)
target_compile_options(vorn_options INTERFACE -Wall -Wextra -Werror -Wno-missing-field-initializers)
# g++ 12 reports std::string concatenation at -O3 as an overlapping, an over-long or an out-of-bounds
# memcpy (GCC bugs 105651, 105329): false reports in libstdc++'s inlined char_traits.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vorn_options INTERFACE -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds)
endif()
target_include_directories(vorn_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(vorn_options INTERFACE VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(vorn_options INTERFACE Threads::Threads)
if(VORN_SANITIZE)
  target_compile_options(vorn_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                -fno-omit-frame-pointer)
  target_link_options(vorn_options INTERFACE -fsanitize=address,undefined)
endif()
if(VORN_FUZZ)
  # Every library is instrumented for coverage; only the fuzz targets link libFuzzer's main. clang 14
  # cannot emit the function-type check's prologue data next to the coverage counters of inline
  # functions ("Cannot represent a difference across sections"), so that one check is left out.
  target_compile_options(vorn_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                -fno-sanitize=function -fno-sanitize-recover=undefined
                                                -fno-omit-frame-pointer)
  target_link_options(vorn_options INTERFACE -fsanitize=address,undefined)
endif()
if(VORN_TSAN)
  target_compile_options(vorn_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vorn_options INTERFACE -fsanitize=thread)
endif()
if(VORN_THREAD_CHECKS)
  target_compile_definitions(vorn_options INTERFACE VORN_THREAD_CHECKS=1)
endif()

# Precompiled headers: the standard headers most of the tree includes, the wire value and (above the
# runtime) the component base; GoogleTest on top for the tests. One per kind of target, each made
# once in a target of its own and reused by every target of that kind: all of them build with the
# flags of vorn_options, so one header fits them all.
#   core     platform libraries below the runtime (they must not see the runtime)
#   runtime  libraries on the runtime
#   test     the GoogleTest executables
set(VORN_PCH_STD
    <algorithm> <array> <atomic> <cmath> <cstdint> <exception> <filesystem> <fstream> <functional>
    <limits> <map> <memory> <mutex> <optional> <sstream> <stdexcept> <string> <string_view> <thread>
    <unordered_map> <utility> <vector>)
if(VORN_PCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vorn_pch.cpp CONTENT "// The precompiled headers' own translation unit.\n")
  add_library(vorn_pch_core OBJECT ${CMAKE_BINARY_DIR}/vorn_pch.cpp)
  target_link_libraries(vorn_pch_core PRIVATE vorn_options nlohmann_json::nlohmann_json fmt::fmt)
  target_precompile_headers(vorn_pch_core PRIVATE ${VORN_PCH_STD} ${PROJECT_SOURCE_DIR}/platform/core/Value.h)
  add_library(vorn_pch_runtime OBJECT ${CMAKE_BINARY_DIR}/vorn_pch.cpp)
  target_link_libraries(vorn_pch_runtime PRIVATE vorn_options nlohmann_json::nlohmann_json fmt::fmt)
  target_precompile_headers(vorn_pch_runtime PRIVATE ${VORN_PCH_STD} ${PROJECT_SOURCE_DIR}/platform/core/Value.h
                            ${PROJECT_SOURCE_DIR}/platform/runtime/Component.h)
  add_library(vorn_pch_test OBJECT ${CMAKE_BINARY_DIR}/vorn_pch.cpp)
  target_link_libraries(vorn_pch_test PRIVATE vorn_options nlohmann_json::nlohmann_json fmt::fmt GTest::gtest)
  target_precompile_headers(vorn_pch_test PRIVATE ${VORN_PCH_STD} ${PROJECT_SOURCE_DIR}/platform/core/Value.h
                            ${PROJECT_SOURCE_DIR}/platform/runtime/Component.h <gtest/gtest.h>)
endif()

# vorn_use_pch(<target> <deps>...) : the precompiled header of the target's kind. A library is of
# the runtime kind when it is the runtime or builds on a library of that kind.
function(vorn_use_pch name)
  if(NOT VORN_PCH)
    return()
  endif()
  get_property(runtime_targets GLOBAL PROPERTY VORN_PCH_RUNTIME_TARGETS)
  get_target_property(type ${name} TYPE)
  set(kind core)
  if(type STREQUAL "EXECUTABLE")
    set(kind test)
  elseif(name STREQUAL "platform_runtime")
    set(kind runtime)
  else()
    foreach(dep IN LISTS ARGN)
      if(dep IN_LIST runtime_targets)
        set(kind runtime)
      endif()
    endforeach()
  endif()
  if(kind STREQUAL "runtime")
    set_property(GLOBAL APPEND PROPERTY VORN_PCH_RUNTIME_TARGETS ${name})
  endif()
  target_precompile_headers(${name} REUSE_FROM vorn_pch_${kind})
endfunction()

# vorn_library(<target> [DEPS <targets>...]) : a static library of every .cpp in this folder
# (not its sub-folders that have a CMakeLists.txt of their own).
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC vorn_options ${ARG_DEPS})
  vorn_use_pch(${name} ${ARG_DEPS})
endfunction()

# vorn_app_library(<target> DIRS <folders>... DEPS <targets>...) : one static library of every .cpp
# under the folders, recursively, except folders that carry a CMakeLists.txt of their own (the kit).
function(vorn_app_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(src IN LISTS found)
      get_filename_component(folder ${src} DIRECTORY)
      set(own FALSE)
      while(NOT folder STREQUAL PROJECT_SOURCE_DIR)
        if(EXISTS ${folder}/CMakeLists.txt)
          set(own TRUE)
          break()
        endif()
        get_filename_component(folder ${folder} DIRECTORY)
      endwhile()
      if(NOT own)
        list(APPEND srcs ${src})
      endif()
    endforeach()
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC vorn_options ${ARG_DEPS})
  vorn_use_pch(${name} ${ARG_DEPS})
endfunction()

# vorn_test(<target> DEPS <targets>...) : one GoogleTest executable of every .cpp in this folder,
# registered with CTest, with strict mode on (tests/support/StrictMode.h: a test fails when code logs
# an error or swallows an exception it did not announce). Tests find the source tree (assets/) through
# VORN_SOURCE_DIR.
function(vorn_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE vorn_options ${ARG_DEPS} test_strict GTest::gtest GTest::gmock)
  vorn_use_pch(${name})
  # One CTest per test suite, so that a long executable's suites run side by side; a last one runs
  # whatever the list missed (a suite added since the last configure).
  set(suites)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\( *[A-Za-z0-9_]+ *,")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[A-Z_]+\\( *([A-Za-z0-9_]+).*" "\\1" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(others)
  foreach(suite IN LISTS suites)
    add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.*:*/${suite}.*)
    set_tests_properties(${name}.${suite} PROPERTIES TIMEOUT 1500)
    string(APPEND others ":${suite}.*:*/${suite}.*")
  endforeach()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    add_test(NAME ${name}.others COMMAND ${name} --gtest_filter=-${others})
  else()
    add_test(NAME ${name}.others COMMAND ${name})
  endif()
  set_tests_properties(${name}.others PROPERTIES TIMEOUT 1500)
endfunction()
