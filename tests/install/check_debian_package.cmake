# Makes the Debian package of the build into a scratch folder and checks it:
# its file name, its control fields (dependencies found from the shared
# libraries) and that it holds the files of expected-files.txt under /usr.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DEXPECTED=... -DVERSION=... -DDPKG_DEB=...
#         -P check_debian_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expected_files.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(cmake_bin_dir ${CMAKE_COMMAND} DIRECTORY)
execute_process(
    COMMAND ${cmake_bin_dir}/cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR}
    WORKING_DIRECTORY ${WORK_DIR}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (exit status ${status}):\n${output}")
endif()

execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB debs RELATIVE ${WORK_DIR} ${WORK_DIR}/*.deb)
if(NOT debs STREQUAL "panelquill_${VERSION}_${arch}.deb")
    message(FATAL_ERROR "cpack made '${debs}', not panelquill_${VERSION}_${arch}.deb")
endif()
set(deb ${WORK_DIR}/${debs})

# Control fields.
function(control_field var field)
    execute_process(COMMAND ${DPKG_DEB} --field ${deb} ${field}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR value STREQUAL "")
        message(FATAL_ERROR "The package has no ${field} field")
    endif()
    message(STATUS "${field}: ${value}")
    set(${var} "${value}" PARENT_SCOPE)
endfunction()
control_field(package Package)
control_field(version Version)
control_field(architecture Architecture)
control_field(depends Depends)
control_field(recommends Recommends)
control_field(section Section)
control_field(maintainer Maintainer)
control_field(description Description)
if(NOT package STREQUAL "panelquill")
    message(FATAL_ERROR "Package is '${package}', not panelquill")
endif()
if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "Version is '${version}', not the project's ${VERSION}")
endif()
if(NOT architecture STREQUAL arch)
    message(FATAL_ERROR "Architecture is '${architecture}', not ${arch}")
endif()
# The libraries the programs link, found by dpkg-shlibdeps, and the Qt plugins
# named by hand.
foreach(dependency libc6 libqt6core6 libqt6gui6 libqt6widgets6 libzip4 libdeflate0 libisal2
        qt6-qpa-plugins qt6-image-formats-plugins)
    if(NOT depends MATCHES "(^|, )${dependency}( |,|$)")
        message(FATAL_ERROR "Depends names no ${dependency}: ${depends}")
    endif()
endforeach()
# Qt's Japanese catalogue, which the window loads where it is installed.
if(NOT recommends MATCHES "(^|, )qt6-translations-l10n( |,|$)")
    message(FATAL_ERROR "Recommends names no qt6-translations-l10n: ${recommends}")
endif()

# Contents: `dpkg-deb --contents` lists like `tar -tv`, the path last; only
# files and links count, every one under /usr.
execute_process(COMMAND ${DPKG_DEB} --contents ${deb}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents failed (exit status ${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(actual "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[-l]" AND line MATCHES " \\./([^ ]+)( -> .*)?$")
        string(REGEX REPLACE "^usr/" "" path "${CMAKE_MATCH_1}")
        list(APPEND actual "${path}")
    endif()
endforeach()
list(SORT actual)
read_expected_files(expected ${EXPECTED})
compare_file_lists("The package" "${expected}" "${actual}")
