#!/bin/sh
# scripts/package.sh succeeds only when cpack has written the archive. The script runs as a
# copy in a tree of its own, under a folder name with a blank and a non-ASCII letter, with a
# stand-in build.sh and a stand-in cpack first on PATH: one that writes the zip, one that
# exits 0 and writes nothing, one that fails, and one that writes nothing while a zip of an
# earlier run lies there.
set -eu
package_script=$1
work=$2
name=energyconv-9.8.7-win64

rm -rf "$work"
tree="$work/clone ü"
mkdir -p "$tree/scripts" "$tree/build/mingw" "$work/bin"
cp "$package_script" "$tree/scripts/package.sh"
printf '#!/bin/sh\n' >"$tree/scripts/build.sh"
chmod +x "$tree/scripts/package.sh" "$tree/scripts/build.sh"
printf 'set(CPACK_PACKAGE_FILE_NAME "%s")\n' "$name" >"$tree/build/mingw/CPackConfig.cmake"

# The stand-in cpack does what STAND_IN says, with the output folder that package.sh gives it.
cat >"$work/bin/cpack" <<'CPACK'
#!/bin/sh
for argument in "$@"; do
    case $argument in
    CPACK_OUTPUT_FILE_PREFIX=*) output=${argument#CPACK_OUTPUT_FILE_PREFIX=} ;;
    esac
done
case $STAND_IN in
writes)
    mkdir -p "$output/staged/energyconv"
    echo tool >"$output/staged/energyconv/README.md"
    (cd "$output/staged" && cmake -E tar cf "$output/$ARCHIVE" --format=zip energyconv)
    ;;
fails)
    echo "CPack Error: stand-in failure"
    exit 1
    ;;
esac
CPACK
chmod +x "$work/bin/cpack"

failures=0
# Each case: what the stand-in does, whether a zip of an earlier run lies there, and whether
# package.sh must succeed.
while read -r stand_in earlier expected; do
    rm -f "$tree/build/$name.zip"
    [ "$earlier" = earlier ] && echo old >"$tree/build/$name.zip"
    status=0
    PATH="$work/bin:$PATH" STAND_IN=$stand_in ARCHIVE=$name.zip \
        "$tree/scripts/package.sh" >"$work/out" 2>"$work/err" || status=$?
    if [ "$expected" = succeeds ]; then
        ok=$([ "$status" -eq 0 ] && grep -q "energyconv/README.md" "$work/out" && echo yes || echo no)
    else
        ok=$([ "$status" -ne 0 ] &&
            grep -qF "package: cpack did not write build/$name.zip" "$work/err" && echo yes || echo no)
    fi
    if [ "$ok" != yes ]; then
        printf 'cpack %s (%s): package.sh should have %s, exit status %s, said:\n%s\n%s\n' \
            "$stand_in" "$earlier" "$expected" "$status" "$(cat "$work/out")" \
            "$(cat "$work/err")" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
writes none succeeds
nothing none fails
fails none fails
nothing earlier fails
CASES

[ "$failures" -eq 0 ] || exit 1
echo "package.sh failed whenever cpack wrote no archive"
