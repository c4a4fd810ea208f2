# The time text and the rotated copies' stamps in chosen zones. Wine takes the zone from the
# TZ of the Unix process it runs in and ignores a TZ placed in a Windows child's environment
# block, so each zone gets a test of its own that starts one of the test binary's roles from
# here with TZ set; the role checks the texts itself and its exit code is the verdict.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    # The test SUITE.<prefix><zone's last name part>: ROLE with ARGUMENT, under TZ=ZONE.
    function(energyconv_add_zone_test suite prefix role zone argument)
        string(REGEX REPLACE "^.*/" "" _zone_name "${zone}")
        set(_test ${suite}.${prefix}${_zone_name})
        add_test(NAME ${_test} COMMAND logging_tests --child-role=${role} ${argument})
        set_tests_properties(${_test} PROPERTIES ENVIRONMENT "TZ=${zone}" TIMEOUT 120)
    endfunction()

    # The role's argument is the zone.
    foreach(_zone IN ITEMS Asia/Kolkata America/Sao_Paulo UTC)
        energyconv_add_zone_test(Timestamp InZone TimestampInZone ${_zone} ${_zone})
    endforeach()
    # The rotation's stamp is local time; the argument is the zone's offset in minutes.
    energyconv_add_zone_test(RotateLogFile StampInZone RotationInZone Asia/Kolkata 330)
    energyconv_add_zone_test(RotateLogFile StampInZone RotationInZone America/Sao_Paulo -180)
endif()
