# The time text and the rotated copies' stamps in chosen zones. Wine takes the zone from the TZ of the Unix process it runs
# in and ignores a TZ placed in a Windows child's environment block, so each zone gets a test
# of its own that starts the test binary's TimestampInZone role from here with TZ set; the
# role checks the texts itself and its exit code is the verdict.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    foreach(_zone IN ITEMS Asia/Kolkata America/Sao_Paulo UTC)
        string(REGEX REPLACE "^.*/" "" _zone_name "${_zone}")
        set(_test Timestamp.InZone${_zone_name})
        add_test(NAME ${_test}
            COMMAND logging_tests --child-role=TimestampInZone ${_zone})
        set_tests_properties(${_test} PROPERTIES ENVIRONMENT "TZ=${_zone}" TIMEOUT 120)
    endforeach()
    # The rotation's stamp is local time; the argument is the zone's offset in minutes.
    foreach(_case IN ITEMS "Asia/Kolkata|330" "America/Sao_Paulo|-180")
        string(REPLACE "|" ";" _parts "${_case}")
        list(GET _parts 0 _zone)
        list(GET _parts 1 _offset)
        string(REGEX REPLACE "^.*/" "" _zone_name "${_zone}")
        set(_test RotateLogFile.StampInZone${_zone_name})
        add_test(NAME ${_test}
            COMMAND logging_tests --child-role=RotationInZone ${_offset})
        set_tests_properties(${_test} PROPERTIES ENVIRONMENT "TZ=${_zone}" TIMEOUT 120)
    endforeach()
endif()
