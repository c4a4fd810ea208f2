# Tests of the Linux side of the build: the Wine launcher and the scripts' settings.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    # The launcher every test runs through works in a tree under any folder name.
    add_test(NAME WineLauncher.PathsWithBlanksAndShellCharacters
        COMMAND "${CMAKE_COMMAND}" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/wine-launcher-paths"
                -P "${CMAKE_CURRENT_LIST_DIR}/wine_launcher_paths.cmake")
    set_tests_properties(WineLauncher.PathsWithBlanksAndShellCharacters PROPERTIES TIMEOUT 60)

    # It runs a test binary again only after a start that never reached the program, or after
    # a run whose tests all passed when only Wine's loader failed on its way out.
    add_test(NAME WineLauncher.RetriesOnlyWhatNeverRanOrPassedBeforeTheLoaderFailed
        COMMAND "${CMAKE_COMMAND}" "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/wine-launcher-retries"
                -P "${CMAKE_CURRENT_LIST_DIR}/wine_launcher_retries.cmake")
    set_tests_properties(WineLauncher.RetriesOnlyWhatNeverRanOrPassedBeforeTheLoaderFailed
        PROPERTIES TIMEOUT 120)

    add_test(NAME Scripts.JobsSetting
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/jobs_setting.sh"
                "${PROJECT_SOURCE_DIR}/scripts/jobs.sh")
    set_tests_properties(Scripts.JobsSetting PROPERTIES TIMEOUT 60)

    # The archive command reports success only when cpack has written the zip.
    add_test(NAME Scripts.PackageFailsWhenCpackWritesNoArchive
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/package_script.sh"
                "${PROJECT_SOURCE_DIR}/scripts/package.sh"
                "${CMAKE_CURRENT_BINARY_DIR}/package-script")
    set_tests_properties(Scripts.PackageFailsWhenCpackWritesNoArchive PROPERTIES TIMEOUT 60)
endif()
