# Included by the top project: builds fuzz/ with clang in a folder of its own
# and runs each target briefly as a test, so the test command fails on a
# crash or a broken invariant.
include(ExternalProject)
find_program(STANKOPIS_CLANGXX clang++ REQUIRED)
set(STANKOPIS_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs as a test")
set(FUZZ_BUILD_DIR ${CMAKE_BINARY_DIR}/fuzz-build)

ExternalProject_Add(fuzz_targets
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${FUZZ_BUILD_DIR}
  PREFIX ${CMAKE_BINARY_DIR}/fuzz-build-steps
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${STANKOPIS_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  add_test(NAME fuzz_${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz --build-dir ${FUZZ_BUILD_DIR} --no-build
      --corpus ${STANKOPIS_CORPUS_DIR} ${STANKOPIS_FUZZ_SECONDS} ${name})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
