# Writes the Wine launcher (wine-run.sh.in) into a build tree. The Wine loader's path and the
# prefix's path go into the script as single shell words, so a build tree under a folder with
# blanks, quotes, dollar signs or other characters a shell reads is used exactly as named.

# VALUE as one word of a POSIX shell: in single quotes, each single quote written as '\''.
function(energyconv_shell_word value out_var)
    string(REPLACE "'" "'\\''" _escaped "${value}")
    set(${out_var} "'${_escaped}'" PARENT_SCOPE)
endfunction()

# OUTPUT: the launcher to write; WINE: the Wine loader; BUILD_DIR: the tree whose wineprefix/
# folder the launcher makes on first use and runs every program in.
function(energyconv_configure_wine_launcher output wine build_dir)
    energyconv_shell_word("${wine}" ENERGYCONV_WINE_WORD)
    energyconv_shell_word("${build_dir}/wineprefix" ENERGYCONV_PREFIX_WORD)
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine-run.sh.in" "${output}" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
endfunction()
