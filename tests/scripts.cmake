# Tests of the Linux side of the build: programs started from there, where Wine's own limits
# would get in the way of a Windows-side test, the Wine launcher and the scripts' settings.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    add_test(NAME GetModuleFilePath.LongPathFromOutside
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/long_module_path.sh"
                ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:module_path_probe>")
    set_tests_properties(GetModuleFilePath.LongPathFromOutside PROPERTIES TIMEOUT 120)

    # The launcher every test runs through works in a tree under any folder name.
    add_test(NAME WineLauncher.PathsWithBlanksAndShellCharacters
        COMMAND "${CMAKE_COMMAND}" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/wine-launcher-paths"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine_launcher_paths.cmake")
    set_tests_properties(WineLauncher.PathsWithBlanksAndShellCharacters PROPERTIES TIMEOUT 60)

    # It runs a test binary again only after a start that never reached the program, or after
    # a run whose tests all passed when only Wine's loader failed on its way out.
    add_test(NAME WineLauncher.RetriesOnlyWhatNeverRanOrPassedBeforeTheLoaderFailed
        COMMAND "${CMAKE_COMMAND}" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/wine-launcher-retries"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine_launcher_retries.cmake")
    set_tests_properties(WineLauncher.RetriesOnlyWhatNeverRanOrPassedBeforeTheLoaderFailed
        PROPERTIES TIMEOUT 120)

    add_test(NAME Scripts.JobsSetting
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/jobs_setting.sh"
                "${PROJECT_SOURCE_DIR}/scripts/jobs.sh")
    set_tests_properties(Scripts.JobsSetting PROPERTIES TIMEOUT 60)
endif()
