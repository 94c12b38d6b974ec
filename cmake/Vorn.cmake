# Shared build rules: warnings as errors, optional sanitizers, one static library per folder,
# one GoogleTest executable per test folder.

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
# g++ 12 reports std::string concatenation at -O3 as an overlapping memcpy (GCC bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vorn_options INTERFACE -Wno-restrict)
endif()
target_include_directories(vorn_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(vorn_options INTERFACE VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(vorn_options INTERFACE Threads::Threads)
if(VORN_SANITIZE)
  target_compile_options(vorn_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                -fno-omit-frame-pointer)
  target_link_options(vorn_options INTERFACE -fsanitize=address,undefined)
endif()

# vorn_library(<target> [DEPS <targets>...]) : a static library of every .cpp in this folder
# (not its sub-folders that have a CMakeLists.txt of their own).
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC vorn_options ${ARG_DEPS})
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
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
