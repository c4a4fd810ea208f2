cmake_minimum_required(VERSION 3.25)
# The stack protector our code is built with is the strong one: the probe object (a function
# whose only array holds ints, tests/fixtures/stack_protector_probe.cpp) calls the protector's
# failure routine, which only a guarded function does, and only the strong form guards it.
#
# -D: NM (the build's nm), OBJECTS (the probe's object files).

set(_found FALSE)
foreach(_object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --undefined-only "${_object}"
        RESULT_VARIABLE _result OUTPUT_VARIABLE _symbols ERROR_VARIABLE _error)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${NM} cannot read ${_object}: ${_error}")
    endif()
    if(_symbols MATCHES "__stack_chk_fail")
        set(_found TRUE)
    endif()
endforeach()
if(NOT _found)
    message(FATAL_ERROR "the probe's function, whose only array holds ints, has no stack guard "
        "(no reference to __stack_chk_fail in ${OBJECTS}): the code is built without "
        "-fstack-protector-strong\n${_symbols}")
endif()
message(STATUS "the probe's int array is guarded: the stack protector is the strong one")
