# Installs the build into a fresh prefix outside the build tree and starts the installed game
# headless from there: it must run a few frames, draw a screenshot and log no problem that the
# game in the build tree does not log as well.
# cmake -DBUILD_DIR=<build> -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR is not set")
endif()
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(prefix ${tmp}/tarnwhistle-install-${tag})
file(REMOVE_RECURSE ${prefix})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

# Runs one copy of the game headless with its own data folder; sets <out>_problems to its warning
# and error lines, with the time stamps and its own folders taken out.
function(run_game game home resources out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=TARNWHISTLE_RESOURCES --unset=TARNWHISTLE_DATA_DIR
            SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            ${game} --headless --frames 30 --data-dir ${home}/data --screenshot ${home}/shot.png
    WORKING_DIRECTORY ${home}
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
  set(log "")
  if(EXISTS ${home}/data/tarnwhistle.log)
    file(STRINGS ${home}/data/tarnwhistle.log log)
  endif()
  if(NOT rc EQUAL 0)
    string(REPLACE ";" "\n" text "${log}")
    message(FATAL_ERROR "${game} failed (${rc}):\n${stdout}\n${stderr}\n${text}")
  endif()
  if(NOT EXISTS ${home}/shot.png)
    message(FATAL_ERROR "${game} drew no screenshot:\n${stderr}")
  endif()
  set(problems)
  foreach(line IN LISTS log)
    if(line MATCHES "\\[(warning|error|exception)\\] (.*)$")
      string(REPLACE "${resources}" "<resources>" text "${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
      string(REPLACE "${home}" "<home>" text "${text}")
      list(APPEND problems "${text}")
    endif()
  endforeach()
  set(${out}_problems "${problems}" PARENT_SCOPE)
endfunction()

set(game ${prefix}/bin/tarnwhistle)
if(NOT EXISTS ${game})
  message(FATAL_ERROR "no game at ${game}")
endif()
# The installed game must find everything the built one finds: nothing may point back into the
# build tree, and it logs no problem the built game does not log as well.
file(MAKE_DIRECTORY ${prefix}/run-built ${prefix}/run-installed)
run_game(${BUILD_DIR}/app/tarnwhistle ${prefix}/run-built ${BUILD_DIR}/share/tarnwhistle built)
run_game(${game} ${prefix}/run-installed ${prefix}/share/tarnwhistle installed)
set(extra)
foreach(p IN LISTS installed_problems)
  if(NOT p IN_LIST built_problems)
    list(APPEND extra "${p}")
  endif()
endforeach()
if(extra)
  string(REPLACE ";" "\n" text "${extra}")
  message(FATAL_ERROR "the installed game logged problems the built one does not:\n${text}")
endif()
message(STATUS "installed into ${prefix}; the installed game ran headless from there")
file(REMOVE_RECURSE ${prefix})
