# Runs the image generator twice and compares both outputs with each other and with the committed PNGs.
# Arguments: GENERATOR (the kelvra_imagegen binary), COMMITTED (resources/images), WORK (scratch folder).
file(REMOVE_RECURSE "${WORK}")

foreach(run IN ITEMS a b)
    execute_process(COMMAND "${GENERATOR}" "${WORK}/${run}" RESULT_VARIABLE result OUTPUT_QUIET)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "kelvra_imagegen failed: ${result}")
    endif()
endforeach()

file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.png")
file(GLOB generated RELATIVE "${WORK}/a" "${WORK}/a/*.png")
list(SORT committed)
list(SORT generated)

if(NOT committed STREQUAL generated)
    message(FATAL_ERROR "generated files (${generated}) differ from committed files (${committed})")
endif()

set(mismatches)

foreach(name IN LISTS generated)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a/${name}" "${WORK}/b/${name}" RESULT_VARIABLE twice)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a/${name}" "${COMMITTED}/${name}" RESULT_VARIABLE kept)

    if(NOT twice EQUAL 0)
        list(APPEND mismatches "${name} (two runs differ)")
    endif()

    if(NOT kept EQUAL 0)
        list(APPEND mismatches "${name} (differs from resources/images: regenerate and commit)")
    endif()
endforeach()

if(mismatches)
    message(FATAL_ERROR "not reproducible: ${mismatches}")
endif()

list(LENGTH generated count)
message(STATUS "${count} images reproduced byte for byte")
