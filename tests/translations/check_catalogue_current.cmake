# Runs lupdate over the sources (SOURCE_LIST, an lupdate list file) into a copy
# of TS_FILE in WORK_DIR, and fails when the copy holds a text not translated
# yet (unfinished) or one the sources no longer have (vanished, obsolete), or
# differs from TS_FILE in any other way: `make translations` brings the
# catalogue up to date, and the new texts are then translated.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(name "${TS_FILE}" NAME)
set(copy "${WORK_DIR}/${name}")
file(COPY_FILE "${TS_FILE}" "${copy}")
execute_process(COMMAND "${LUPDATE}" -locations none "@${SOURCE_LIST}" -ts "${copy}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${result}):\n${output}")
endif()

# Each <source> line is followed by the <translation> that carries its state.
file(STRINGS "${copy}" lines ENCODING UTF-8)
set(stale "")
foreach(line IN LISTS lines)
    if(line MATCHES "<source>(.*)</source>")
        set(source "${CMAKE_MATCH_1}")
    elseif(line MATCHES "<translation type=\"([a-z]+)\"")
        string(APPEND stale "\n  ${CMAKE_MATCH_1}: ${source}")
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "${name} is not up to date with the sources; run `make translations` "
        "and translate what is unfinished:${stale}")
endif()
file(READ "${TS_FILE}" original)
file(READ "${copy}" refreshed)
if(NOT original STREQUAL refreshed)
    message(FATAL_ERROR "${name} differs from what lupdate makes of the sources; run "
        "`make translations`:\n${output}")
endif()
message(STATUS "${name}: every text of the sources translated, none left over")
