# libFuzzer targets of the input readers, kept beside the code they fuzz (<library>/fuzz/), built
# only with -DTARNWHISTLE_FUZZ=ON under clang. Each target lands in ${TW_FUZZ_DIR}/bin/<name>
# with its seed corpus in ${TW_FUZZ_DIR}/seeds/<name>/, made at build time from the shipped data
# or from text in the tree (no binary blobs in git); tools/run-fuzz.sh runs every one of them.
set(TW_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
if(TW_FUZZ)
  add_custom_target(fuzzers)
endif()

# tw_fuzzer(<name> <source> DEPS ...): one fuzz target.
function(tw_fuzzer name source)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TW_FUZZ_DIR}/bin)
  add_dependencies(fuzzers ${name})
endfunction()

# tw_fuzz_seeds(<maker target> [INPUTS files...]): runs the maker as `maker <seeds folder>`
# whenever it or one of its input files changes; it writes <seeds folder>/<fuzz target>/ for
# each of its library's targets.
function(tw_fuzz_seeds maker)
  cmake_parse_arguments(A "" "" "INPUTS" ${ARGN})
  set(stamp ${TW_FUZZ_DIR}/seeds/${maker}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_FUZZ_DIR}/seeds
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${maker}> ${TW_FUZZ_DIR}/seeds
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${maker} ${A_INPUTS}
    COMMENT "Making the fuzz seed corpora of ${maker}"
    VERBATIM)
  add_custom_target(${maker}_run DEPENDS ${stamp})
  add_dependencies(fuzzers ${maker}_run)
endfunction()

# tw_fuzz_seed_files(<fuzz target> files...): shipped files copied as they are into the target's
# seed corpus whenever one of them changes.
function(tw_fuzz_seed_files target)
  set(dir ${TW_FUZZ_DIR}/seeds/${target})
  set(stamp ${dir}.files.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${ARGN} ${dir}/
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN}
    COMMENT "Copying the shipped seeds of ${target}"
    VERBATIM)
  add_custom_target(${target}_seed_files DEPENDS ${stamp})
  add_dependencies(fuzzers ${target}_seed_files)
endfunction()
