# Tests that drive Windows programs from the Linux side, where Wine's own limits would get
# in the way of a Windows-side test.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    add_test(NAME GetModuleFilePath.LongPathFromOutside
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/long_module_path.sh
                ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:module_path_probe>)
    set_tests_properties(GetModuleFilePath.LongPathFromOutside PROPERTIES TIMEOUT 120)
endif()
