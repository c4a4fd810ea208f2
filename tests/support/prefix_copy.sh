# shellcheck shell=sh
# Sourced by the tests that need a Wine prefix of their own with a System32 they may change.
# copy_prefix ORDINARY PREFIX WORK NAME: PREFIX becomes a copy of the build's ORDINARY prefix
# made of hard links, so that it takes milliseconds; the registry files, which Wine rewrites in
# place, are copies of their own. Files a test puts into the copy's System32 must be new files,
# not writes into the links, or the ordinary prefix would see them. Ends the script, naming
# NAME, when the copy has no System32.
copy_prefix() {
    # Other tests create and delete their temporary folders inside the ordinary prefix while
    # the copy is made, so files that vanish meanwhile are no error; what the runs need is
    # checked.
    cp -al "$1" "$2" 2>"$3/copy-errors" || true
    for reg in system.reg user.reg userdef.reg; do
        cp --remove-destination "$1/$reg" "$2/$reg"
    done
    if [ ! -d "$2/drive_c/windows/system32" ]; then
        echo "$4: the copy of the prefix has no System32:" >&2
        cat "$3/copy-errors" >&2
        exit 1
    fi
}
