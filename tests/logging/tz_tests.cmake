# The time text in chosen zones. Wine takes the zone from the TZ of the Unix process it runs
# in and ignores a TZ placed in a Windows child's environment block, so each zone gets a test
# of its own that starts the test binary from here with TZ set. The case it runs checks the
# texts itself; the pass expression also rejects a run in which it skipped.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    foreach(_zone IN ITEMS Asia/Kolkata America/Sao_Paulo UTC)
        string(REGEX REPLACE "^.*/" "" _zone_name "${_zone}")
        set(_test Timestamp.InZone${_zone_name})
        add_test(NAME ${_test}
            COMMAND logging_tests --gtest_filter=TimestampInZone.ShowsTheOffsetAndLocalFieldsOfTz)
        set_tests_properties(${_test} PROPERTIES
            ENVIRONMENT "TZ=${_zone};ENERGYCONV_EXPECTED_TZ=${_zone}"
            PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
            TIMEOUT 120)
    endforeach()
endif()
