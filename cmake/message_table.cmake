# Message tables compiled into resources: the tool's event messages and the tests' planted
# network table, both by the one message compiler of the build, the Windows SDK's mc with
# Visual C++ and binutils' windmc otherwise (the cross build's toolchain file finds it).
if(MSVC)
    find_program(ENERGYCONV_MC NAMES mc REQUIRED)
    set(ENERGYCONV_MESSAGE_COMPILER ${ENERGYCONV_MC})
else()
    if(NOT ENERGYCONV_WINDMC)
        message(FATAL_ERROR "windmc not found (install binutils-mingw-w64-x86-64)")
    endif()
    set(ENERGYCONV_MESSAGE_COMPILER ${ENERGYCONV_WINDMC})
endif()

# Compiles the Unicode message table SOURCE (NAME.mc) into OUTPUT_DIR: NAME.rc for a target's
# sources, NAME.h with the message ids, and MSG00409.bin, which the .rc includes. Sets
# OUT_VAR to the three files.
function(energyconv_compile_message_table source output_dir comment out_var)
    get_filename_component(_name "${source}" NAME_WE)
    set(_outputs ${output_dir}/${_name}.rc ${output_dir}/${_name}.h ${output_dir}/MSG00409.bin)
    file(MAKE_DIRECTORY ${output_dir})
    add_custom_command(
        OUTPUT ${_outputs}
        COMMAND ${ENERGYCONV_MESSAGE_COMPILER} -U -h ${output_dir} -r ${output_dir} ${source}
        DEPENDS ${source}
        COMMENT "${comment}"
        VERBATIM)
    set(${out_var} ${_outputs} PARENT_SCOPE)
endfunction()
