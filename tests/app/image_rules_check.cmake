cmake_minimum_required(VERSION 3.25)
# The package check's rules of an exe's image (pe_check_imports and pe_check_hardening of
# pe_image.cmake) tried on images that break them, and on the tool that keeps them: an exe that
# imports Secur32 and one that delay-loads it are refused by name; the tool passes both rules
# as this build makes it; of the two marks a Visual Studio build must carry, the tool has
# neither and the delay-loading fixture, linked with them, both.
#
# -D: TOOL (the build tree's energyconv.exe), IMPORTS and DELAY_LOADS (the two fixture exes;
# DELAY_LOADS empty when the build found no lld-link or llvm-dlltool to make it).

include("${CMAKE_CURRENT_LIST_DIR}/pe_image.cmake")

set(_failures "")
function(check_failed text)
    set(_failures "${_failures}\n  ${text}" PARENT_SCOPE)
endfunction()

# The failures of RULE (imports or hardening) on FILE, with VISUAL_STUDIO, as one text.
function(rule_failures rule file visual_studio out_var)
    set(_found)
    if(rule STREQUAL imports)
        pe_check_imports("${file}" ${visual_studio} _found)
    else()
        pe_check_hardening("${file}" ${visual_studio} _found)
    endif()
    string(REPLACE ";" " | " _text "${_found}")
    set(${out_var} "${_text}" PARENT_SCOPE)
endfunction()

if(NOT DELAY_LOADS)
    check_failed("no exe that delay-loads Secur32 was built: the build needs lld-link and llvm-dlltool (scripts/setup.sh installs them)")
endif()

rule_failures(imports "${TOOL}" FALSE _seen)
if(NOT _seen STREQUAL "")
    check_failed("the tool breaks the rule of imports: ${_seen}")
endif()
rule_failures(hardening "${TOOL}" FALSE _seen)
if(NOT _seen STREQUAL "")
    check_failed("the tool lacks its hardening: ${_seen}")
endif()

set(_breakers "${IMPORTS}")
if(DELAY_LOADS)
    list(APPEND _breakers "${DELAY_LOADS}")
endif()
foreach(_exe IN LISTS _breakers)
    get_filename_component(_name "${_exe}" NAME)
    foreach(_visual_studio FALSE TRUE)
        rule_failures(imports "${_exe}" ${_visual_studio} _seen)
        string(TOLOWER "${_seen}" _seen_lower)
        if(NOT _seen_lower MATCHES "imports [^(]*secur32[.]dll[^(]*, no known dlls")
            check_failed("${_name}, which takes a function of Secur32, passes the rule of imports (Visual Studio build: ${_visual_studio}; it said: \"${_seen}\")")
        endif()
    endforeach()
endforeach()

rule_failures(hardening "${TOOL}" TRUE _seen)
foreach(_mark IN ITEMS "control flow guard" "CET compatible")
    string(FIND "${_seen}" "not marked ${_mark}" _at)
    if(_at EQUAL -1)
        check_failed("the tool, which GNU ld links without it, passes as marked ${_mark} (it said: \"${_seen}\")")
    endif()
endforeach()
if(DELAY_LOADS)
    rule_failures(hardening "${DELAY_LOADS}" TRUE _seen)
    if(NOT _seen STREQUAL "")
        check_failed("the fixture linked with control flow guard and CET compatibility is refused: ${_seen}")
    endif()
endif()

if(_failures)
    message(FATAL_ERROR "the package check's image rules:${_failures}")
endif()
message(STATUS "the rules refuse the exes that import and delay-load Secur32 and pass the tool")
