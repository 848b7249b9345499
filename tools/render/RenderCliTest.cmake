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
    set(last_error "${err}" PARENT_SCOPE)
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
set(help "${last_output}")

# --help names every parameter that either plug-in lists (the VST2 lists only its own, the
# VST3 adds the host's Bypass) and says what Level means.
foreach(arguments IN ITEMS "--vst2|--set|Volume=0.5" "--set|Volume=0.5")
    check_render(1 "${arguments}" "known: ")
    string(REGEX REPLACE ".*\\(known: (.*)\\)\n$" "\\1" parameter_names "${last_error}")
    string(REPLACE ", " ";" parameter_names "${parameter_names}")

    foreach(name IN LISTS parameter_names)
        if(NOT help MATCHES "\n  ${name} ")
            message("FAIL: --help does not describe the parameter ${name}:\n${help}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(NOT help MATCHES "Level +[^\n]*VALUE x 18 dB")
    message("FAIL: --help does not say that Level gives VALUE x 18 dB of drive:\n${help}")
    math(EXPR failures "${failures} + 1")
endif()

# Bypass, as --help says, passes the audio through untouched, even at full Level.
check_render(0 "demo.wav|--set|Bypass=1|--set|Level=1|--out|bypassed.wav")
file(SHA256 "${WORK_DIR}/demo.wav" demo_hash)
file(SHA256 "${WORK_DIR}/bypassed.wav" bypassed_hash)

if(NOT demo_hash STREQUAL bypassed_hash)
    message("FAIL: the VST3 with Bypass on changed the audio")
    math(EXPR failures "${failures} + 1")
endif()

# CMake's strings hold NUL bytes, but only a JSON escape can spell one.
string(JSON nul GET [=[["\u0000"]]=] 0)

# Appends the value to the file as `size` little-endian bytes. (A variable set in the
# caller's scope would lose everything from its first NUL byte on.)
function(append_bytes file value size)
    foreach(index RANGE 1 ${size})
        math(EXPR byte "${value} & 255")
        math(EXPR value "${value} >> 8")

        if(byte EQUAL 0)
            set(character "${nul}")
        else()
            string(ASCII ${byte} character)
        endif()

        file(APPEND "${file}" "${character}")
    endforeach()
endfunction()

# Writes a 48 kHz WAV file with a 44-byte header whose data chunk claims `claimed` bytes,
# followed by `present` bytes of silence.
function(write_wav name format_tag channels bits claimed present)
    set(file "${WORK_DIR}/${name}")
    math(EXPR frame "${channels} * ${bits} / 8")
    math(EXPR bytes_per_second "48000 * ${frame}")
    math(EXPR riff "36 + ${claimed}")
    file(WRITE "${file}" "RIFF")
    append_bytes("${file}" ${riff} 4)
    file(APPEND "${file}" "WAVEfmt ")
    append_bytes("${file}" 16 4)
    append_bytes("${file}" ${format_tag} 2)
    append_bytes("${file}" ${channels} 2)
    append_bytes("${file}" 48000 4)
    append_bytes("${file}" ${bytes_per_second} 4)
    append_bytes("${file}" ${frame} 2)
    append_bytes("${file}" ${bits} 2)
    file(APPEND "${file}" "data")
    append_bytes("${file}" ${claimed} 4)
    string(REPEAT "${nul}" ${present} silence)
    file(APPEND "${file}" "${silence}")
endfunction()

# 30 s of 16-bit stereo claimed and nothing present; the first 4 kB of the 8 s demo file,
# copied from hex digits because a text read would not keep its bytes.
write_wav(header-only.wav 1 2 16 5760000 0)
file(READ "${WORK_DIR}/demo.wav" hex LIMIT 4096 HEX)
string(REGEX MATCHALL ".." hex_bytes "${hex}")
file(WRITE "${WORK_DIR}/cut.wav" "")

foreach(hex_byte IN LISTS hex_bytes)
    append_bytes("${WORK_DIR}/cut.wav" 0x${hex_byte} 1)
endforeach()

write_wav(whole.wav 1 2 16 19200 19200)
write_wav(empty.wav 1 2 16 0 0)
write_wav(mu-law.wav 7 1 8 100 100)
write_wav(double.wav 3 2 64 160 160)
file(WRITE "${WORK_DIR}/sound.aiff" "FORM1234AIFFCOMM")
file(WRITE "${WORK_DIR}/flac-named.wav" "fLaC stream")
file(MAKE_DIRECTORY "${WORK_DIR}/folder.wav")
file(CREATE_LINK "${WORK_DIR}/demo.wav" "${WORK_DIR}/hard-link.wav")

# A whole file of that kind is read.
check_render(0 "whole.wav")

if(NOT last_output MATCHES "whole\\.wav, 2 channels, 48000 Hz, 0\\.10 s")
    message("FAIL: whole.wav was not read as 0.1 s of stereo:\n${last_output}")
    math(EXPR failures "${failures} + 1")
endif()

# Mono 32-bit float samples 0.5, NaN, -0.25, infinity, -infinity and 0.5: the three that are
# not finite numbers are counted apart, the input levels are those of the other three, and
# the output at Level 0 is the input with silence in their place.
write_wav(not-finite.wav 3 1 32 24 0)

foreach(sample IN ITEMS 0x3F000000 0x7FC00000 0xBE800000 0x7F800000 0xFF800000 0x3F000000)
    append_bytes("${WORK_DIR}/not-finite.wav" ${sample} 4)
endforeach()

check_render(0 "not-finite.wav")

if(NOT last_output MATCHES "\ninput +peak +-6\\.02 dBFS +RMS +-7\\.27 dBFS +of the finite samples; 3 samples are NaN or infinite, which the plug-in takes as silence\n"
   OR NOT last_output MATCHES "\noutput +peak +-6\\.02 dBFS +RMS +-10\\.28 dBFS\n")
    message("FAIL: the levels of a file with samples that are not finite numbers:\n${last_output}")
    math(EXPR failures "${failures} + 1")
endif()

# A render of a minute of silence in 1-sample blocks is long enough to show its progress on a
# terminal, but stderr is not one here: it stays empty (checked by check_render).
write_wav(minute.wav 1 2 16 11520000 11520000)
check_render(0 "minute.wav|--block|1")

# On a terminal it shows "rendering N%" a few times, then erases it before the summary. The
# util-linux `script` gives the tool a terminal; without it this check is left out.
find_program(SCRIPT_COMMAND script)

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND SCRIPT_COMMAND)
    execute_process(COMMAND "${SCRIPT_COMMAND}" -qec "'${RENDER}' minute.wav --block 1" /dev/null
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE code
        OUTPUT_VARIABLE terminal)

    if(NOT code EQUAL 0 OR NOT terminal MATCHES "^(\rrendering [0-9]+%)+\r +\rplug-in ")
        message("FAIL: a long render on a terminal shows no progress line, or does not erase it:\n${terminal}")
        math(EXPR failures "${failures} + 1")
    endif()
endif()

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
    "--bogus => unknown option"
    "header-only.wav|--out|failed.wav => truncated: the file holds 0 of the 1440000 frames its header claims"
    "cut.wav|--out|failed.wav => truncated: the file holds [1-9][0-9]* of the 384000 frames"
    "empty.wav|--out|failed.wav => no audio frames"
    "mu-law.wav|--out|failed.wav => unsupported WAV encoding \\(µ-law\\)"
    "double.wav|--out|failed.wav => unsupported WAV encoding \\(64-bit float\\)"
    "sound.aiff|--out|failed.wav => AIFF file. only WAV files"
    "flac-named.wav|--out|failed.wav => FLAC file. only WAV files"
    "folder.wav|--out|failed.wav => is a directory"
    "demo.wav|--out|folder.wav => cannot write .* is a directory"
    "demo.wav|--out|demo.wav => same file as the input"
    "demo.wav|--out|hard-link.wav => same file as the input")

# Creating a symbolic link may need a privilege on Windows.
file(CREATE_LINK "${WORK_DIR}/demo.wav" "${WORK_DIR}/soft-link.wav" SYMBOLIC RESULT link_error)

if(link_error EQUAL 0)
    list(APPEND bad_invocations "demo.wav|--out|soft-link.wav => same file as the input")
endif()

foreach(row IN LISTS bad_invocations)
    string(REGEX MATCH "^(.*) => (.*)$" matched "${row}")
    check_render(1 "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} render tool check(s) failed")
endif()
