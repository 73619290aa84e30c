# Installs the build into a scratch DESTDIR with the prefix /usr and holds the
# files installed to expected-files.txt; then appstreamcli checks the installed
# tree as a whole (the metainfo's launchable names the installed desktop entry,
# the icon is there).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DEXPECTED=... -DAPPSTREAMCLI=...
#         -P check_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expected_files.cmake)

set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${root})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (exit status ${status}):\n${output}")
endif()

# Every file and link under the root; one outside the prefix counts as not listed.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
set(actual "")
foreach(path IN LISTS installed)
    string(REGEX REPLACE "^usr/" "" path "${path}")
    list(APPEND actual "${path}")
endforeach()
list(SORT actual)
read_expected_files(expected ${EXPECTED})
compare_file_lists("The install" "${expected}" "${actual}")

execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${root}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(NOT status EQUAL 0 OR output MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "appstreamcli validate-tree finds fault with the installed tree")
endif()
