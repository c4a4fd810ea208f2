# Installs the build into a fresh prefix and fails unless bin/energyconv.exe is all it holds,
# stripped of its symbol table.

include("${CMAKE_CURRENT_LIST_DIR}/pe_image.cmake")

file(REMOVE_RECURSE "${PREFIX}")
set(_config_args)
if(CONFIG)
    set(_config_args --config "${CONFIG}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${_config_args}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
# The list of installed files that cmake --install leaves in the build tree is the test's own.
file(REMOVE "${BUILD_DIR}/install_manifest.txt")
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${_result}):\n${_output}")
endif()
file(GLOB_RECURSE _installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
if(NOT _installed STREQUAL "bin/energyconv.exe")
    file(REMOVE_RECURSE "${PREFIX}")
    message(FATAL_ERROR "the installation holds: ${_installed}")
endif()

set(_exe "${PREFIX}/bin/energyconv.exe")
pe_symbol_table("${_exe}" _symbol_table _symbol_count)
file(SIZE "${_exe}" _size)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT _symbol_table EQUAL 0 OR NOT _symbol_count EQUAL 0)
    message(FATAL_ERROR "the installed energyconv.exe (${_size} bytes) still carries a symbol "
        "table of ${_symbol_count} symbols at offset ${_symbol_table}")
endif()
