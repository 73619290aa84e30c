# The metainfo file passes appstreamcli with nothing to say but pedantic notes
# (the reverse-DNS id has capitals, as the desktop entry's name does), and its
# newest release is the project's version.
#   cmake -DAPPSTREAMCLI=... -DMETAINFO=... -DVERSION=... -P check_metainfo.cmake
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${METAINFO}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed (exit status ${status})")
endif()
# E: errors, W: warnings, I: infos (a missing content rating is only one).
if(output MATCHES "(^|\n)[EWI]: ")
    message(FATAL_ERROR "appstreamcli validate has more than pedantic notes")
endif()

file(READ ${METAINFO} xml)
if(NOT xml MATCHES "<release [^>]*version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO} names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "The newest release in ${METAINFO} is ${CMAKE_MATCH_1}, "
        "the project's version ${VERSION}: add a <release> for it")
endif()
