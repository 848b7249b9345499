# Runs kelvra_render end to end, then a table of bad invocations, each of which must fail
# with exit code 1 and a single line on stderr. Called by CTest with -DRENDER=<tool>
# -DWORK_DIR=<scratch folder>.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/not-audio.wav" "this is not a WAV file\n")
file(WRITE "${WORK_DIR}/not-a-plugin.so" "nor is this a plug-in\n")

set(failures 0)

function(check_render expected_code arguments)
    string(REPLACE "|" ";" arguments "${arguments}")
    execute_process(COMMAND "${RENDER}" ${arguments}
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE code
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)

    set(problem "")

    if(NOT code STREQUAL expected_code)
        set(problem "exit code ${code}, expected ${expected_code}")
    elseif(expected_code EQUAL 0 AND NOT err STREQUAL "")
        set(problem "unexpected stderr")
    elseif(expected_code EQUAL 1 AND NOT err MATCHES "^kelvra_render: [^\n]+\n$")
        set(problem "stderr is not one 'kelvra_render: ...' line")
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

set(bad_invocations
    "missing.wav"
    "not-audio.wav"
    "demo.wav|again.wav"
    "--set|Volume=0.5"
    "--set|Level=1.5"
    "--set|Level=-0.1"
    "--set|Level=loud"
    "--set|Level"
    "--set"
    "--block|0"
    "--block|many"
    "--plugin|missing.vst3"
    "--plugin|not-a-plugin.so"
    "--out|no-such-folder/out.wav"
    "--bogus")

foreach(arguments IN LISTS bad_invocations)
    check_render(1 "${arguments}")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} render tool check(s) failed")
endif()
