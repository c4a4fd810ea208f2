# Tests of the tool: its pieces through the driver library, the stand-in library, its
# resources, and end-to-end runs of copies of energyconv.exe with fixture libraries.
energyconv_add_test_binary(app_tests app energyconv_driver logging winutil version)
add_dependencies(app_tests energyconv energy ${ENERGYCONV_ENERGY_FIXTURES})
target_compile_definitions(app_tests PRIVATE
    "ENERGYCONV_TOOL_EXE=\"$<TARGET_FILE:energyconv>\""
    "ENERGYCONV_STAND_IN_DLL=\"$<TARGET_FILE:energy>\""
    "ENERGYCONV_FIXTURE_RESULT=\"$<TARGET_FILE:fixture_energy_result>\""
    "ENERGYCONV_FIXTURE_NO_EXPORT=\"$<TARGET_FILE:fixture_energy_no_export>\""
    "ENERGYCONV_FIXTURE_RECORDER=\"$<TARGET_FILE:fixture_energy_recorder>\""
    "ENERGYCONV_FIXTURE_LOAD_MARKER=\"$<TARGET_FILE:fixture_energy_load_marker>\""
    "ENERGYCONV_FIXTURE_INIT_FAILS=\"$<TARGET_FILE:fixture_energy_init_fails>\""
    "ENERGYCONV_FIXTURE_SLOW=\"$<TARGET_FILE:fixture_energy_slow>\""
    "ENERGYCONV_FIXTURE_THROWS_STANDARD=\"$<TARGET_FILE:fixture_energy_throws_standard>\""
    "ENERGYCONV_FIXTURE_THROWS_WIDE_TEXT=\"$<TARGET_FILE:fixture_energy_throws_wide_text>\""
    "ENERGYCONV_FIXTURE_THROWS_INT=\"$<TARGET_FILE:fixture_energy_throws_int>\""
    "ENERGYCONV_FIXTURE_CRASHES=\"$<TARGET_FILE:fixture_energy_crashes>\""
    "ENERGYCONV_FIXTURE_OVERFLOWS_STACK=\"$<TARGET_FILE:fixture_energy_overflows_stack>\""
    "ENERGYCONV_FIXTURE_RAISES=\"$<TARGET_FILE:fixture_energy_raises>\""
    "ENERGYCONV_FIXTURE_THROWS_NARROW_TEXT=\"$<TARGET_FILE:fixture_energy_throws_narrow_text>\""
    ENERGYCONV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    ENERGYCONV_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    ENERGYCONV_VERSION_PATCH=${PROJECT_VERSION_PATCH})

# What an installation holds: energyconv.exe and nothing else (no stand-in library beside it,
# where it would shadow the system's).
add_test(NAME Install.HoldsTheToolAlone
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCONFIG=$<CONFIG>
            -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check
            -P ${CMAKE_CURRENT_LIST_DIR}/install_check.cmake)

# The release archive as cpack packs it: its name, what it holds, the exe inside, and in the
# cross build the batch files run under Wine's cmd against the build's Wine prefix.
set(_package_check_launcher)
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    set(_package_check_launcher "-DLAUNCHER=${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
add_test(NAME Package.ArchiveHoldsTheToolItsReadmeAndTheEventSourceScripts
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCONFIG=$<CONFIG>
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-check -DVERSION=${PROJECT_VERSION}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCPACK=${CMAKE_CPACK_COMMAND}
            ${_package_check_launcher}
            -P ${CMAKE_CURRENT_LIST_DIR}/package_check.cmake)
set_tests_properties(Package.ArchiveHoldsTheToolItsReadmeAndTheEventSourceScripts
    PROPERTIES TIMEOUT 240)
