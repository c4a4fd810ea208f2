# The Wine launcher runs a test binary again only when the run provably never reached the
# program (no marker, no output, or only a failure of Wine's client on standard error), or
# when every test passed and only the way out failed (Wine's Linux loader, or the process
# killed); a run with a failed test or a start marker without a passed run is never run again. A stand-in for the Wine loader
# behaves as each case asks, run after run, and counts how often it was started.
#
# Usage: cmake -DWORK=<empty folder to use> -P wine_launcher_retries.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/wine_launcher.cmake")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/loader" "${WORK}/tree")

# FAKE_RUNS: how each start behaves, one word a start (the last one repeats):
#   silent: exits 1 with no output; client: exits 1 with only Wine's client failure on
#   standard error; marked: writes the start marker, then exits 1 with no output;
#   client-marked: both; client-output: the client's failure, then the program's first line;
#   client-stderr: the client's failure and a line of the program's on standard error;
#   passed: all tests pass; failed: one test fails and two pass, as GoogleTest reports it;
#   passed-loader / failed-loader: as passed / failed, then the loader's exit failure;
#   passed-killed / failed-killed: as passed / failed, then killed (SIGKILL, status 137);
#   running-killed: killed while a test runs.
file(WRITE "${WORK}/loader/wine64" [=[#!/bin/sh
[ "$1" = wineboot ] && { mkdir -p "$WINEPREFIX"; exit 0; }
count=$(($(cat "$FAKE_COUNT" 2>/dev/null || echo 0) + 1))
echo "$count" >"$FAKE_COUNT"
set -- $FAKE_RUNS
while [ "$count" -gt 1 ] && [ "$#" -gt 1 ]; do shift; count=$((count - 1)); done
client() { echo 'wine client error:0: recvmsg: Connection reset by peer' >&2; }
mark() { : >"$(printf '%s' "${ENERGYCONV_START_MARKER#Z:}" | tr '\\' '/')"; }
passed() { echo '[  PASSED  ] 1 test.'; }
failed() { printf '%s\n' '[  PASSED  ] 2 tests.' '[  FAILED  ] 1 test, listed below:'; }
loader() { echo 'Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!' >&2; }
case "$1" in
silent) exit 1 ;;
client) client; exit 1 ;;
marked) mark; exit 1 ;;
client-marked) mark; client; exit 1 ;;
client-output) client; echo '[==========] Running 1 test from 1 test suite.'; exit 1 ;;
client-stderr) client; echo 'a line of the program' >&2; exit 1 ;;
passed) mark; passed; exit 0 ;;
failed) mark; failed; exit 1 ;;
passed-loader) mark; passed; loader; exit 127 ;;
failed-loader) mark; failed; loader; exit 127 ;;
passed-killed) mark; passed; kill -KILL $$ ;;
failed-killed) mark; failed; kill -KILL $$ ;;
running-killed) mark; echo '[ RUN      ] Suite.Name'; kill -KILL $$ ;;
esac
]=])
file(WRITE "${WORK}/loader/wineserver" "#!/bin/sh\nexit 0\n")
file(CHMOD "${WORK}/loader/wine64" "${WORK}/loader/wineserver"
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
energyconv_configure_wine_launcher("${WORK}/tree/wine-run.sh" "${WORK}/loader/wine64"
    "${WORK}/tree")

# runs | expected exit status | expected starts
set(_cases
    "passed|0|1"
    "silent passed|0|2"
    "client passed|0|2"
    "client client client passed|1|3"
    "marked passed|1|1"
    "client-marked passed|1|1"
    "client-output passed|1|1"
    "client-stderr passed|1|1"
    "passed-loader passed|0|2"
    "passed-loader|127|3"
    "failed|1|1"
    "failed-loader passed|127|1"
    "passed-killed passed|0|2"
    "passed-killed|137|3"
    "failed-killed passed|137|1"
    "running-killed passed|137|1"
    "silent silent silent passed|1|3")
set(_failures "")
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _fields "${_case}")
    list(GET _fields 0 _runs)
    list(GET _fields 1 _status)
    list(GET _fields 2 _starts)
    file(REMOVE "${WORK}/count")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "FAKE_RUNS=${_runs}" "FAKE_COUNT=${WORK}/count"
                "${WORK}/tree/wine-run.sh" "${WORK}/tree/tests/logging/logging_tests.exe"
        RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
    file(READ "${WORK}/count" _count)
    string(STRIP "${_count}" _count)
    if(NOT _result EQUAL _status OR NOT _count EQUAL _starts)
        string(APPEND _failures "runs '${_runs}': exit status ${_result} after ${_count} "
            "starts, expected ${_status} after ${_starts}\n")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(_failures)
    message(FATAL_ERROR "${_failures}")
endif()
