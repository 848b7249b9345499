# Runs kelvra_render end to end, then a table of bad invocations, each of which must fail
# with exit code 1, a single line on stderr that says why, and no file written or changed.
# Called by CTest with -DRENDER=<tool> -DWORK_DIR=<scratch folder>.
cmake_minimum_required(VERSION 3.22) # strings that keep NUL bytes (CMP0053), for the fixtures

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/not-audio.wav" "this is not a WAV file\n")
file(WRITE "${WORK_DIR}/not-a-plugin.so" "nor is this a plug-in\n")

set(failures 0)

# The names and contents of the files in the work folder, to show that a failed run changed nothing.
function(snapshot variable)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true "${WORK_DIR}/*")
    set(state "")

    foreach(path IN LISTS paths)
        if(IS_DIRECTORY "${path}")
            string(APPEND state "${path}/\n")
        else()
            file(SHA256 "${path}" hash)
            string(APPEND state "${path} ${hash}\n")
        endif()
    endforeach()

    set(${variable} "${state}" PARENT_SCOPE)
endfunction()

# Runs the tool with the arguments (separated by |); a failure must match the optional pattern.
function(check_render expected_code arguments)
    set(pattern "${ARGV2}")
    string(REPLACE "|" ";" arguments "${arguments}")
    snapshot(before)
    execute_process(COMMAND "${RENDER}" ${arguments}
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE code
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    snapshot(after)

    set(problem "")

    if(NOT code STREQUAL expected_code)
        set(problem "exit code ${code}, expected ${expected_code}")
    elseif(expected_code EQUAL 0 AND NOT err STREQUAL "")
        set(problem "unexpected stderr")
    elseif(expected_code EQUAL 1 AND NOT err MATCHES "^kelvra_render: [^\n]+\n$")
        set(problem "stderr is not one 'kelvra_render: ...' line")
    elseif(expected_code EQUAL 1 AND NOT err MATCHES "${pattern}")
        set(problem "stderr does not match '${pattern}'")
    elseif(expected_code EQUAL 1 AND NOT before STREQUAL after)
        set(problem "files were written or changed:\n${after}")
    endif()

    if(problem)
        message("FAIL [${arguments}]: ${problem}\n  stdout: ${out}\n  stderr: ${err}")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
    else()
        message("ok   [${arguments}] -> ${code} ${err}")
    endif()

    set(last_output "${out}" PARENT_SCOPE)
endfunction()

# End to end: the demo through the VST3, then that file through the VST2 in double precision.
check_render(0 "--out|demo.wav|--set|Level=0.75|--set|Turbo=1")

if(NOT last_output MATCHES "input +peak +-1\\.00 dBFS" OR NOT last_output MATCHES "output +peak +-?[0-9]+\\.[0-9]+ dBFS" OR NOT last_output MATCHES "x real time")
    message("FAIL: summary of the demo render lacks the input and output levels or the speed:\n${last_output}")
    math(EXPR failures "${failures} + 1")
endif()

if(NOT EXISTS "${WORK_DIR}/demo.wav")
    message("FAIL: demo.wav was not written")
    math(EXPR failures "${failures} + 1")
endif()

check_render(0 "demo.wav|--vst2|--double|--block|100|--set|Safe=1|--out|again.wav")
check_render(0 "--help")

# Each row: the arguments (separated by |), then after " => " a regular expression that the
# error line must match.
set(bad_invocations
    "missing.wav|--out|failed.wav => no such file"
    "not-audio.wav|--out|failed.wav => not a WAV file"
    "demo.wav|again.wav => more than one input file"
    "--set|Volume=0.5|--out|failed.wav => unknown parameter 'Volume'"
    "--set|Level=1.5 => out of range"
    "--set|Level=-0.1 => out of range"
    "--set|Level=loud => not a number"
    "--set|Level => needs NAME=VALUE"
    "--set => needs a value"
    "--block|0 => block size must be"
    "--block|many => block size must be"
    "--plugin|missing.vst3|--out|failed.wav => no such file"
    "--plugin|not-a-plugin.so|--out|failed.wav => not a VST plug-in"
    "--out|no-such-folder/out.wav => no such directory"
    "--bogus => unknown option")

foreach(row IN LISTS bad_invocations)
    string(REGEX MATCH "^(.*) => (.*)$" matched "${row}")
    check_render(1 "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} render tool check(s) failed")
endif()
