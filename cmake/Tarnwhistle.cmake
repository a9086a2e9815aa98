# tw_library(<name> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# Sources come from src/, the public headers from include/, the tests from tests/*.cpp
# (one test executable per library, every case registered with CTest).
function(tw_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT srcs)  # a library still being written: keep the tree configurable
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  tw_tests(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests DEPS ${name} ${A_TEST_DEPS})
endfunction()

# tw_tests(<library> <dir> DEPS ...): one GoogleTest executable from <dir>/*.cpp.
# Every case is named "<library>.<Suite>.<Case>" and labelled with its library, so `ctest -R gameplay`
# and `ctest -L gameplay` both select exactly one library; the engine's parts make one library
# ("engine.core.", "engine.media.", ... all labelled "engine").
function(tw_tests name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT tests OR NOT BUILD_TESTING)
    return()
  endif()
  if(name MATCHES "^engine_(.+)$")
    set(prefix "engine.${CMAKE_MATCH_1}.")
    set(label engine)
  else()
    set(prefix "${name}.")
    set(label ${name})
  endif()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock)
  add_dependencies(${name}_tests resources)
  target_compile_definitions(${name}_tests PRIVATE TW_DEFAULT_RESOURCE_DIR="${TW_RESOURCE_DIR}"
                             TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Every test runs headless; the environment goes through a launcher because
  # gtest_discover_tests would split a list-valued ENVIRONMENT property.
  set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TW_TEST=1)
  # NO_PRETTY_VALUES: a parameterised case is named by its index or its own name, never by the
  # printed bytes of its parameter, so names stay the same from one build to the next.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120 TEST_PREFIX ${prefix} NO_PRETTY_VALUES
                       PROPERTIES LABELS ${label})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(tw_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
