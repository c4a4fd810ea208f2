cmake_minimum_required(VERSION 3.25)
# Packs the build with cpack into WORK and checks the release archive: its name, what it holds
# (the tool, the README and the two batch files in one folder energyconv, no energy.dll), the
# exe inside (stripped, with its message table, version and manifest, the version of the
# archive's name, its loader flags and its stack protector), the README (the administrator's
# guide byte for byte with CR LF line endings, every example path one of the archive's, no
# link out of it, rights for the running accounts that give them only what the log needs) and
# the batch files. With LAUNCHER (the cross build's Wine launcher) the batch files also run under Wine's
# cmd against the build's own Wine prefix: refused while not elevated, the registration
# refused without the exe beside its script, then made, read back with reg and removed.
#
# -D: BUILD_DIR, CONFIG (multi-config builds), WORK, VERSION, SOURCE_DIR, CPACK, LAUNCHER.

include("${CMAKE_CURRENT_LIST_DIR}/pe_image.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/guide_rights.cmake")

set(_zip "energyconv-${VERSION}-win64.zip")
set(_top "energyconv")
# The folder the README tells the reader to unzip the archive into.
set(_suggested "C:\\Program Files")
set(_key "HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\energyconv")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
set(_config_args)
if(CONFIG)
    set(_config_args -C "${CONFIG}")
endif()
execute_process(
    COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}/cpack" ${_config_args}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cpack failed (${_result}):\n${_output}")
endif()
set(_archive "${WORK}/cpack/${_zip}")
if(NOT EXISTS "${_archive}")
    file(GLOB _written "${WORK}/cpack/*.zip")
    message(FATAL_ERROR "cpack wrote no ${_zip} but: ${_written}")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar tf "${_archive}"
    RESULT_VARIABLE _result OUTPUT_VARIABLE _listing ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cannot list ${_archive}: ${_error}")
endif()
string(REGEX REPLACE "\r?\n" ";" _members "${_listing}")
list(FILTER _members EXCLUDE REGEX "(^$|/$)")
list(SORT _members)
set(_expected
    "${_top}/README.md" "${_top}/bin/energyconv.exe"
    "${_top}/bin/register-event-source.cmd" "${_top}/bin/unregister-event-source.cmd")
if(NOT _members STREQUAL _expected)
    message(FATAL_ERROR "the archive holds:\n  ${_members}\ninstead of:\n  ${_expected}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar xf "${_archive}"
    WORKING_DIRECTORY "${WORK}/unpacked" RESULT_VARIABLE _result ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${_archive}: ${_error}")
endif()
set(_unpacked "${WORK}/unpacked/${_top}")

set(_failures "")
function(check_failed text)
    set(_failures "${_failures}\n  ${text}" PARENT_SCOPE)
endfunction()

# The exe as `cmake --install` gives it: no symbol table, the three resources, the version.
set(_exe "${_unpacked}/bin/energyconv.exe")
pe_symbol_table("${_exe}" _symbol_table _symbol_count)
if(NOT _symbol_count EQUAL 0 OR NOT _symbol_table EQUAL 0)
    check_failed("energyconv.exe carries a symbol table of ${_symbol_count} symbols")
endif()
pe_resource_types("${_exe}" _types)
foreach(_type_name IN ITEMS "11;message table" "16;version" "24;manifest")
    list(GET _type_name 0 _type)
    list(GET _type_name 1 _name)
    if(NOT _type IN_LIST _types)
        check_failed("energyconv.exe has no ${_name} resource (types: ${_types})")
    endif()
endforeach()
if(16 IN_LIST _types)
    pe_file_version("${_exe}" _file_version)
    if(NOT _file_version STREQUAL "${VERSION}.0")
        check_failed("energyconv.exe has the file version ${_file_version}, the archive ${VERSION}")
    endif()
    # Its comment names the build, for whoever must tell whether it needs the Visual C++
    # Redistributable; the archive's README says where to read it.
    file(STRINGS "${_exe}" _build_name ENCODING UTF-16LE REGEX "^(MinGW-w64|Visual Studio) build$")
    if(NOT _build_name)
        check_failed("energyconv.exe names no build (MinGW-w64 or Visual Studio) in its version information")
    endif()
endif()

# The exe's hardening and its rule of imports (tests/app/pe_image.cmake says what each is and
# why).
set(_visual_studio FALSE)
if(_build_name STREQUAL "Visual Studio build")
    set(_visual_studio TRUE)
endif()
set(_image_failures)
pe_check_hardening("${_exe}" ${_visual_studio} _image_failures)
pe_check_imports("${_exe}" ${_visual_studio} _image_failures)
foreach(_text IN LISTS _image_failures)
    check_failed("${_text}")
endforeach()

# And its functions check their stack frames. In a stripped image the stack protector shows
# through what it links in: its failure routine, which only a protected function calls, and
# with it the routine's message (GCC's libssp); a Visual C++ image (/GS) instead names its
# security cookie in the load configuration (at +88 of a PE32+, at +60 of a PE32), for the
# loader to set.
file(STRINGS "${_exe}" _smashing LIMIT_COUNT 1 REGEX "[*][*][*] stack smashing detected [*][*][*]")
set(_cookie 0)
pe_data_directory("${_exe}" 10 _load_config_rva _load_config_size)
if(NOT _smashing AND _load_config_size GREATER 0)
    pe_file_offset("${_exe}" ${_load_config_rva} _load_config)
    pe_coff_header("${_exe}" _coff)
    math(EXPR _magic_at "${_coff} + 20")
    pe_read_uint("${_exe}" ${_magic_at} 2 _magic)
    if(_magic EQUAL 267) # 0x10B
        math(EXPR _cookie_at "${_load_config} + 60")
        pe_read_uint("${_exe}" ${_cookie_at} 4 _cookie)
    else()
        math(EXPR _cookie_at "${_load_config} + 88")
        math(EXPR _cookie_high_at "${_load_config} + 92")
        pe_read_uint("${_exe}" ${_cookie_at} 4 _cookie_low)
        pe_read_uint("${_exe}" ${_cookie_high_at} 4 _cookie_high)
        math(EXPR _cookie "${_cookie_low} | ${_cookie_high}")
    endif()
endif()
if(NOT _smashing AND _cookie EQUAL 0)
    check_failed("energyconv.exe has no stack protector: neither its failure message nor a security cookie")
endif()

file(READ "${_unpacked}/README.md" _guide)

# The README is docs/admin-guide.md as it stands, every line ending in CR LF. Compared as hex
# bytes, each one a list item, so that every CR counts and no match straddles two bytes.
file(READ "${_unpacked}/README.md" _guide_hex HEX)
file(READ "${SOURCE_DIR}/docs/admin-guide.md" _source_hex HEX)
string(REGEX REPLACE "(..)" "\\1;" _guide_bytes "${_guide_hex}")
string(REGEX REPLACE "(..)" "\\1;" _expected_bytes "${_source_hex}")
string(REPLACE "0d;0a;" "0a;" _expected_bytes "${_expected_bytes}")
string(REPLACE "0a;" "0d;0a;" _expected_bytes "${_expected_bytes}")
if(NOT _guide_bytes STREQUAL _expected_bytes)
    string(REPLACE "0d;0a;" "" _bare "${_guide_bytes}")
    if("0a" IN_LIST _bare)
        check_failed("README.md has a line that ends in LF alone")
    else()
        check_failed("README.md is not docs/admin-guide.md with CR LF line endings")
    endif()
endif()

# The rights the guide gives: its commands, and none of them lets the accounts that run the
# tool change what the others run. Without a grant of add-file on bin to an account of their
# own, the reading found no command at all.
guide_icacls_commands("${_guide}" _rights_commands)
set(_runners_granted FALSE)
foreach(_command IN LISTS _rights_commands)
    icacls_command_faults("${_command}" _faults)
    foreach(_fault IN LISTS _faults)
        check_failed("README.md: ${_fault}")
    endforeach()
    if(_command MATCHES "\\\\bin\" .*/grant \"[^*\"][^\"]*:[(]WD[)]\"")
        set(_runners_granted TRUE)
    endif()
endforeach()
if(NOT _runners_granted)
    check_failed("README.md gives the accounts that run the tool no add-file on bin in a ```bat block (icacls commands: ${_rights_commands})")
endif()

# The README's examples as the archive makes them true: every path under the suggested folder
# is the top folder's, and names a member, a folder of the archive, or the log the tool writes
# beside its exe (energyconv.exe.log, the rotated energyconv.exe.*.log); every path of a member
# given from the top folder (bin\...) names one. Nothing links out of the archive: no address,
# no link to a file it does not hold.
set(_folders "${_top}")
foreach(_member IN LISTS _members)
    get_filename_component(_folder "${_member}" DIRECTORY)
    list(APPEND _folders "${_folder}")
endforeach()
string(REPLACE "\\" "\\\\" _suggested_pattern "${_suggested}")
string(REGEX MATCHALL "${_suggested_pattern}\\\\[^ `'\"*)\r\n]*[*]?[^ `'\"*)\r\n]*" _paths "${_guide}")
if(NOT _paths)
    check_failed("README.md gives no example path in ${_suggested}, the folder it suggests")
endif()
foreach(_path IN LISTS _paths)
    string(LENGTH "${_suggested}\\" _length)
    string(SUBSTRING "${_path}" ${_length} -1 _inside)
    string(REGEX REPLACE "\\\\$" "" _inside "${_inside}")
    string(REPLACE "\\" "/" _inside "${_inside}")
    # A second install of its own (energyconv-system) is a copy of the same folder.
    string(REGEX REPLACE "^${_top}-[a-z]+(/|$)" "${_top}\\1" _inside "${_inside}")
    get_filename_component(_folder "${_inside}" DIRECTORY)
    get_filename_component(_file "${_inside}" NAME)
    if(NOT _inside IN_LIST _members AND NOT _inside IN_LIST _folders AND
       NOT (_folder STREQUAL "${_top}/bin" AND _file MATCHES "^energyconv[.]exe[.]([*][.])?log$"))
        check_failed("README.md names ${_path}, which the archive unzipped into ${_suggested} does not give")
    endif()
endforeach()
string(REGEX REPLACE "${_suggested_pattern}[^ `\"\n]*" "" _relative "${_guide}")
string(REGEX MATCHALL "bin\\\\[^ `'\")\r\n]+" _relative_paths "${_relative}")
foreach(_path IN LISTS _relative_paths)
    string(REPLACE "\\" "/" _inside "${_top}/${_path}")
    if(NOT _inside IN_LIST _members)
        check_failed("README.md names ${_path}, which the archive does not hold")
    endif()
endforeach()
string(REGEX MATCHALL "[a-zA-Z][a-zA-Z0-9+.-]*://[^ )>]*" _addresses "${_guide}")
if(_addresses)
    check_failed("README.md links out of the archive: ${_addresses}")
endif()
# Link by link through the text: a list of them would not split at its brackets.
set(_rest "${_guide}")
while(TRUE)
    string(FIND "${_rest}" "](" _at)
    if(_at EQUAL -1)
        break()
    endif()
    math(EXPR _at "${_at} + 2")
    string(SUBSTRING "${_rest}" ${_at} -1 _rest)
    string(FIND "${_rest}" ")" _end)
    string(SUBSTRING "${_rest}" 0 ${_end} _target)
    string(REGEX REPLACE "#.*" "" _target "${_target}")
    if(_target AND (_target MATCHES "(^/|[.][.])" OR NOT EXISTS "${_unpacked}/${_target}"))
        check_failed("README.md links to ${_target}, which the archive does not hold")
    endif()
endwhile()

# The batch files as they are in the source tree, with CR LF, which cmd needs to find their
# labels, and the key of the event source.
foreach(_file IN ITEMS bin/register-event-source.cmd bin/unregister-event-source.cmd)
    get_filename_component(_name "${_file}" NAME)
    set(_source "${SOURCE_DIR}/app/${_name}")
    # In hex, since file(READ) drops the CR of a CR LF: the bytes as a list, every LF removed
    # with the CR before it, and then none may be left.
    file(READ "${_unpacked}/${_file}" _hex HEX)
    string(REGEX REPLACE "(..)" "\\1;" _bytes "${_hex}")
    string(REPLACE "0d;0a;" "" _bytes "${_bytes}")
    if("0a" IN_LIST _bytes)
        check_failed("${_name} has a line that ends in LF alone")
    endif()
    file(READ "${_unpacked}/${_file}" _text)
    string(FIND "${_text}" "set \"key=${_key}\"" _at)
    if(_at EQUAL -1)
        check_failed("${_name} does not name the key ${_key}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${_source}" "${_unpacked}/${_file}"
        RESULT_VARIABLE _differs)
    if(NOT _differs EQUAL 0)
        check_failed("${_file} differs from ${_source}")
    endif()
endforeach()

if(NOT LAUNCHER)
    if(_failures)
        message(FATAL_ERROR "${_archive}:${_failures}")
    endif()
    return()
endif()

# Windows programs under the build's Wine prefix; Wine's drive Z: is the Linux root.
function(windows_path path out_var)
    string(REPLACE "/" "\\" _path "Z:${path}")
    set(${out_var} "${_path}" PARENT_SCOPE)
endfunction()
function(run_windows directory result_var output_var)
    execute_process(COMMAND "${LAUNCHER}" ${ARGN}
        WORKING_DIRECTORY "${directory}" TIMEOUT 120
        RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    set(${result_var} "${_result}" PARENT_SCOPE)
    set(${output_var} "${_output}" PARENT_SCOPE)
endfunction()
function(key_exists out_var)
    run_windows("${WORK}" _result _output reg query "${_key}")
    if(_result EQUAL 0)
        set(${out_var} TRUE PARENT_SCOPE)
    else()
        set(${out_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

windows_path("${_unpacked}/bin/register-event-source.cmd" _register)
windows_path("${_unpacked}/bin/unregister-event-source.cmd" _unregister)
windows_path("${_exe}" _exe_windows)

# Under Wine every process runs elevated, and Wine has no fltmc. So, for the refusal, a folder
# where both checks fail: cmd looks for a command in the current folder first, and the packed
# tool itself, copied as net.exe and fltmc.exe, exits 87 (ERROR_INVALID_PARAMETER) on a
# single argument or none.
set(_not_elevated "${WORK}/not-elevated")
file(MAKE_DIRECTORY "${_not_elevated}")
file(COPY_FILE "${_exe}" "${_not_elevated}/net.exe")
file(COPY_FILE "${_exe}" "${_not_elevated}/fltmc.exe")

run_windows("${WORK}" _result _output reg delete "${_key}" /f)

# The registration names the exe beside the script: a script copied alone into a folder of its
# own refuses, and no key points at a file that is not there.
set(_alone "${WORK}/script-alone")
file(MAKE_DIRECTORY "${_alone}")
file(COPY_FILE "${_unpacked}/bin/register-event-source.cmd" "${_alone}/register-event-source.cmd")
windows_path("${_alone}/register-event-source.cmd" _register_alone)
run_windows("${WORK}" _result _output cmd /c "${_register_alone}")
key_exists(_exists)
if(NOT _result EQUAL 2 OR NOT _output MATCHES "energyconv[.]exe\" not found" OR _exists)
    check_failed("register, copied alone: exit ${_result}, key made: ${_exists}, said: ${_output}")
    run_windows("${WORK}" _result _output reg delete "${_key}" /f)
endif()

run_windows("${_not_elevated}" _result _output cmd /c "${_register}")
key_exists(_exists)
if(NOT _result EQUAL 5 OR NOT _output MATCHES "not elevated" OR _exists)
    check_failed("register, not elevated: exit ${_result}, key made: ${_exists}, said: ${_output}")
endif()

run_windows("${WORK}" _result _output cmd /c "${_register}")
if(NOT _result EQUAL 0)
    check_failed("register: exit ${_result}: ${_output}")
endif()
# reg query prints in the console's code page, which cannot show every letter of a path;
# an export is UTF-16 and gives the expandable string as the hex bytes of its UTF-16LE text.
windows_path("${WORK}/key.reg" _export)
run_windows("${WORK}" _result _output reg export "${_key}" "${_export}" /y)
if(NOT _result EQUAL 0)
    check_failed("register: the key cannot be read back (exit ${_result}): ${_output}")
else()
    execute_process(COMMAND iconv -f UTF-16LE -t UTF-8 "${WORK}/key.reg"
        OUTPUT_VARIABLE _exported RESULT_VARIABLE _result)
    file(WRITE "${WORK}/expected.txt" "${_exe_windows}")
    execute_process(COMMAND iconv -f UTF-8 -t UTF-16LE "${WORK}/expected.txt"
        OUTPUT_FILE "${WORK}/expected.utf16" RESULT_VARIABLE _converted)
    file(READ "${WORK}/expected.utf16" _expected_hex HEX)
    string(REGEX MATCH "\"EventMessageFile\"=hex\\(2\\):([0-9a-fA-F,\\\\\r\n ]*)" _match "${_exported}")
    string(REGEX REPLACE "[,\\\\\r\n ]" "" _value_hex "${CMAKE_MATCH_1}")
    string(TOLOWER "${_value_hex}" _value_hex)
    if(NOT _value_hex STREQUAL "${_expected_hex}0000")
        check_failed("register: EventMessageFile is not the REG_EXPAND_SZ ${_exe_windows}:\n${_exported}")
    endif()
    if(NOT _exported MATCHES "\"TypesSupported\"=dword:00000007")
        check_failed("register: TypesSupported is not the REG_DWORD 7:\n${_exported}")
    endif()
endif()

run_windows("${_not_elevated}" _result _output cmd /c "${_unregister}")
key_exists(_exists)
if(NOT _result EQUAL 5 OR NOT _output MATCHES "not elevated" OR NOT _exists)
    check_failed("unregister, not elevated: exit ${_result}, key kept: ${_exists}, said: ${_output}")
endif()

run_windows("${WORK}" _result _output cmd /c "${_unregister}")
key_exists(_exists)
if(NOT _result EQUAL 0 OR _exists)
    check_failed("unregister: exit ${_result}, key left: ${_exists}, said: ${_output}")
endif()
run_windows("${WORK}" _result _output cmd /c "${_unregister}")
if(NOT _result EQUAL 0)
    check_failed("unregister without a key: exit ${_result}: ${_output}")
endif()

# The prefix is shared with every other test: leave no key behind.
run_windows("${WORK}" _result _output reg delete "${_key}" /f)
if(_failures)
    message(FATAL_ERROR "${_archive}:${_failures}")
endif()
