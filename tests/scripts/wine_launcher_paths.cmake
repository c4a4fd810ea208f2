# The Wine launcher, written into a build tree whose path holds blanks, a non-ASCII letter and
# characters a shell reads (quotes, a dollar sign, a back quote, a glob, a comment sign), starts
# the program with its arguments exactly as given and keeps its prefix inside that tree. A
# stand-in for the Wine loader reports what it received, so no Wine runs here.
#
# Usage: cmake -DWORK=<empty folder to use> -P wine_launcher_paths.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/wine_launcher.cmake")

file(REMOVE_RECURSE "${WORK}")
set(_tree "${WORK}/tree with blanks ü 'single' \"double\" $HOME `id` * & | # end")
set(_loader_dir "${WORK}/wine loader's $folder")
file(MAKE_DIRECTORY "${_tree}" "${_loader_dir}")

# wineboot makes the prefix, as the real one does; any other call reports its environment's
# prefix and each argument on a line of its own.
file(WRITE "${_loader_dir}/wine64" [=[#!/bin/sh
if [ "$1" = wineboot ]; then
    mkdir -p "$WINEPREFIX" || exit 1
    exit 0
fi
printf 'prefix=%s\n' "$WINEPREFIX"
for argument in "$@"; do
    printf 'argument=%s\n' "$argument"
done
]=])
file(WRITE "${_loader_dir}/wineserver" "#!/bin/sh\nexit 0\n")
file(CHMOD "${_loader_dir}/wine64" "${_loader_dir}/wineserver"
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

energyconv_configure_wine_launcher("${_tree}/wine-run.sh" "${_loader_dir}/wine64" "${_tree}")

set(_failures "")
# A tool is handed to the loader directly, a test binary through the retrying branch.
foreach(_program IN ITEMS "${_tree}/app/energyconv.exe" "${_tree}/tests/winutil/winutil_tests.exe")
    execute_process(
        COMMAND "${_tree}/wine-run.sh" "${_program}" "" "two words" "$HOME" "*" "'"
        RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _error)
    set(_expected "prefix=${_tree}/wineprefix\nargument=${_program}\nargument=\n")
    string(APPEND _expected "argument=two words\nargument=$HOME\nargument=*\nargument='\n")
    if(NOT _result EQUAL 0 OR NOT _output STREQUAL _expected)
        string(APPEND _failures "${_program}: exit status ${_result}\n"
            "expected:\n${_expected}actual:\n${_output}standard error:\n${_error}\n")
    endif()
endforeach()
if(NOT EXISTS "${_tree}/wineprefix")
    string(APPEND _failures "no prefix was made in ${_tree}/wineprefix\n")
endif()

file(REMOVE_RECURSE "${WORK}")
if(_failures)
    message(FATAL_ERROR "${_failures}")
endif()
