cmake_minimum_required(VERSION 3.25)
# The tests that a build must have are in its test binary: a test whose source is compiled out
# (a define or an option of the build missing) then fails here rather than vanishing while the
# suite passes without it. Lists the binary's tests and requires each of SUITE.NAMES.
#
# -D: LAUNCHER (empty when the binary runs natively), BINARY, SUITE, NAMES (comma-separated).

execute_process(COMMAND ${LAUNCHER} "${BINARY}" --gtest_list_tests "--gtest_filter=${SUITE}.*"
    TIMEOUT 120 RESULT_VARIABLE _result OUTPUT_VARIABLE _listing ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${BINARY} --gtest_list_tests ended with ${_result}:\n${_error}")
endif()
# The listing: each suite's name and a dot on a line of its own, then its tests indented.
string(REGEX REPLACE "\r" "" _listing "${_listing}")
string(REGEX REPLACE "\n" ";" _lines "${_listing}")
set(_listed)
set(_suite "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([A-Za-z0-9_]+)[.]")
        set(_suite "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^  ([A-Za-z0-9_]+)")
        list(APPEND _listed "${_suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()
string(REPLACE "," ";" _names "${NAMES}")
set(_missing)
foreach(_name IN LISTS _names)
    if(NOT "${SUITE}.${_name}" IN_LIST _listed)
        list(APPEND _missing "${SUITE}.${_name}")
    endif()
endforeach()
if(_missing)
    string(REPLACE ";" "\n  " _missing_text "${_missing}")
    message(FATAL_ERROR "${BINARY} lacks the tests:\n  ${_missing_text}\nit lists: ${_listed}")
endif()
message(STATUS "${BINARY} has ${_names}")
