cmake_minimum_required(VERSION 3.25)
# The reading of a guide's rights: each command of the table is judged as the package test
# judges the archive's guide, by what it grants an account other than Administrators and SYSTEM.
include("${CMAKE_CURRENT_LIST_DIR}/guide_rights.cmake")

set(_bin "icacls \"C:\\Program Files\\energyconv\\bin\"")
set(_exe "icacls \"C:\\Program Files\\energyconv\\bin\\energyconv.exe\"")
set(_top "icacls \"C:\\Program Files\\energyconv\"")
# Each case: the command, then the text its fault must hold, or "-" for none. The first four
# are the install's own commands.
set(_cases
    "${_top} /inheritance:r /grant:r \"*S-1-5-32-544:(OI)(CI)F\" /grant:r \"*S-1-5-18:(OI)(CI)F\" /grant:r \"*S-1-5-32-545:(OI)(CI)RX\"|-"
    "${_exe} /inheritance:r /grant:r \"*S-1-5-32-544:F\" /grant:r \"*S-1-5-18:F\" /grant:r \"*S-1-5-32-545:RX\"|-"
    "${_bin} /grant \"EnergyconvRunners:(WD)\" /grant \"EnergyconvRunners:(OI)(IO)(AD,D)\" /grant \"*S-1-3-4:(OI)(IO)RX\"|-"
    "${_bin} /grant \"CONTOSO\\svc-energy:(WD)\"|-"
    "${_bin} /grant \"CONTOSO\\svc-energy:(OI)(CI)M\"|grants M"
    "${_bin} /grant \"EnergyconvRunners:F\"|grants F"
    "${_top} /grant:r \"*S-1-5-32-545:(OI)(CI)M\"|grants M"
    "${_bin} /grant \"EnergyconvRunners:(OI)(WD)\"|WD on files"
    "${_bin} /grant \"EnergyconvRunners:(AD)\"|AD on a folder"
    "${_bin} /grant \"EnergyconvRunners:(OI)(CI)(IO)(AD,D)\"|AD on a folder"
    "${_bin} /grant \"EnergyconvRunners:(OI)(IO)(W)\"|grants W"
    "${_bin} /grant \"EnergyconvRunners:(WDAC)\"|grants WDAC"
    "${_bin} /grant \"EnergyconvRunners:(WO)\"|grants WO"
    "${_bin} /grant \"EnergyconvRunners:(DC)\"|grants DC"
    "${_bin} /grant \"EnergyconvRunners:(WD,D)\"|D on the folder itself"
    "${_exe} /grant \"EnergyconvRunners:(WD)\"|WD on files"
    "${_exe} /grant \"EnergyconvRunners:(AD)\"|AD on a shipped file"
)
set(_failures "")
foreach(_case IN LISTS _cases)
    string(REGEX MATCH "^(.*)[|]([^|]*)$" _ "${_case}")
    set(_command "${CMAKE_MATCH_1}")
    set(_expected "${CMAKE_MATCH_2}")
    icacls_command_faults("${_command}" _faults)
    if(_expected STREQUAL "-")
        if(_faults)
            string(APPEND _failures "\n  ${_command}: found ${_faults}")
        endif()
    else()
        string(FIND "${_faults}" "${_expected}" _at)
        if(_at EQUAL -1)
            string(APPEND _failures "\n  ${_command}: expected a fault with \"${_expected}\", found: ${_faults}")
        endif()
    endif()
endforeach()

# The commands come out of ```bat blocks only, grants and inheritance alone, in their order,
# whatever the line endings.
set(_guide "Text icacls \"x\" /grant \"A:F\"\r\n\r\n```bat\r\nnet localgroup EnergyconvRunners /add\r\n${_top} /inheritance:r\r\nicacls \"C:\\Program Files\\energyconv\\bin\"\r\n${_bin} /grant \"B:(WD)\"\r\n```\r\n\r\n```\r\nicacls \"y\" /grant \"C:F\"\r\n```\r\n")
guide_icacls_commands("${_guide}" _commands)
set(_expected_commands "${_top} /inheritance:r" "${_bin} /grant \"B:(WD)\"")
if(NOT _commands STREQUAL _expected_commands)
    string(APPEND _failures "\n  the commands read: ${_commands}\n  instead of: ${_expected_commands}")
endif()

if(_failures)
    message(FATAL_ERROR "the reading of a guide's rights:${_failures}")
endif()
