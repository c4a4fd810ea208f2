# Installs the build into a fresh prefix and fails unless bin/energyconv.exe is all it holds.
file(REMOVE_RECURSE "${PREFIX}")
set(_config_args)
if(CONFIG)
    set(_config_args --config "${CONFIG}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${_config_args}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${_result}):\n${_output}")
endif()
file(GLOB_RECURSE _installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
file(REMOVE_RECURSE "${PREFIX}")
if(NOT _installed STREQUAL "bin/energyconv.exe")
    message(FATAL_ERROR "the installation holds: ${_installed}")
endif()
