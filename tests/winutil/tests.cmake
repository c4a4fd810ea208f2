# Where GetErrorMessage looks for the network-management table: a netmsg.dll of the tests'
# own, planted beside a copy of the test binary and in its working folder (never used), and
# in System32 of a Wine prefix of its own (searched before the system table).
add_dependencies(winutil_tests fixture_netmsg)
target_compile_definitions(winutil_tests PRIVATE
    "ENERGYCONV_PLANTED_NETMSG=\"$<TARGET_FILE:fixture_netmsg>\"")
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    add_test(NAME GetErrorMessage.NetmsgOfSystem32ComesFirst
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/netmsg_in_system32.sh
                ${CMAKE_CROSSCOMPILING_EMULATOR} ${ENERGYCONV_WINE}
                ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_CURRENT_BINARY_DIR}/netmsg-prefix
                $<TARGET_FILE:fixture_netmsg>
                $<TARGET_FILE:winutil_tests> --child-role=NetworkTextFromSystem32)
    set_tests_properties(GetErrorMessage.NetmsgOfSystem32ComesFirst PROPERTIES TIMEOUT 180)
endif()

# The executable's path beyond the classic limit. Wine's CreateProcessW refuses such image
# paths, so the program is started from the Linux side.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    add_test(NAME GetModuleFilePath.LongPathFromOutside
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/long_module_path.sh"
                ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:module_path_probe>")
    set_tests_properties(GetModuleFilePath.LongPathFromOutside PROPERTIES TIMEOUT 120)
endif()
