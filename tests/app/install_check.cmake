# Installs the build into a fresh prefix and fails unless bin/energyconv.exe is all it holds,
# stripped of its symbol table.

# The unsigned little-endian 32-bit value at OFFSET of FILE.
function(read_uint32 file offset out_var)
    file(READ "${file}" _hex OFFSET ${offset} LIMIT 4 HEX)
    string(LENGTH "${_hex}" _length)
    if(NOT _length EQUAL 8)
        message(FATAL_ERROR "${file} ends before byte ${offset} + 4")
    endif()
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" _big_endian "${_hex}")
    math(EXPR _value "0x${_big_endian}")
    set(${out_var} ${_value} PARENT_SCOPE)
endfunction()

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

# The PE header's offset is at 0x3C; its COFF part follows the 4-byte signature and holds the
# symbol table's file offset (at +8) and its count of symbols (at +12), both 0 when stripped.
set(_exe "${PREFIX}/bin/energyconv.exe")
read_uint32("${_exe}" 60 _pe_header)
math(EXPR _symbol_table_at "${_pe_header} + 4 + 8")
math(EXPR _symbol_count_at "${_pe_header} + 4 + 12")
read_uint32("${_exe}" ${_symbol_table_at} _symbol_table)
read_uint32("${_exe}" ${_symbol_count_at} _symbol_count)
file(SIZE "${_exe}" _size)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT _symbol_table EQUAL 0 OR NOT _symbol_count EQUAL 0)
    message(FATAL_ERROR "the installed energyconv.exe (${_size} bytes) still carries a symbol "
        "table of ${_symbol_count} symbols at offset ${_symbol_table}")
endif()
