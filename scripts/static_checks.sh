#!/bin/sh
# Static checks of our own sources: every translation unit of app/, energy/, logging/,
# winutil/, tests/ and bench/ is compiled a second time, by clang 14 for the same target with
# the defines and flags of the MinGW-w64 build, and analysed by clang-tidy with the checks in
# .clang-tidy; clang-format's check of every C++ file of ours against .clang-format; and
# ShellCheck, at warning level, over our shell scripts and the Wine launcher configured in
# BUILD_DIR. Exits non-zero on any compiler warning, clang-tidy, clang-format or shellcheck
# finding.
#
# Usage: scripts/static_checks.sh [BUILD_DIR]
#   BUILD_DIR is a configured mingw tree whose compile_commands.json names the translation
#   units and their flags (default: build/mingw). Work files go to BUILD_DIR/static-checks.
#   JOBS units are checked at a time (default: one per core).
#
# clang-tidy takes about ten seconds per unit (it matches over all of windows.h, libstdc++
# and GoogleTest), and on a two-core machine it would take half of the test command. So it
# analyses the code that the tests and the tool rest on: app/, energy/, logging/, winutil/,
# the test helpers, the programs of the tests, and the first variant of a file that is built
# several times with other defines (the fixture libraries). The rest gets the clang compile
# with its warnings only: the test files themselves (tests/<folder>/*_test.cpp, mostly
# GoogleTest's macros), the benchmark, which only prints figures, and the further variants of
# a file already analysed. A unit that passed is remembered in BUILD_DIR/static-checks-cache under a
# hash of everything its result depends on: its preprocessed text with comments (so NOLINT
# marks count), its command, .clang-tidy, the clang-tidy version and this script. Only that
# exact input is skipped next time; anything with a finding is checked again on every run.
set -eu
script=$(realpath "$0")
cd "$(dirname "$script")/.."
root=$(pwd)
build=$(realpath -m "${1:-build/mingw}")
database=$build/compile_commands.json
work=$build/static-checks
cache=$build/static-checks-cache

for tool in clang++ clang-tidy clang-format python3 shellcheck; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "static checks: $tool not found (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done
if [ ! -f "$database" ]; then
    echo "static checks: $database not found; configure that tree first (cmake --preset mingw)" >&2
    exit 1
fi

# The launcher is checked as configured, with the build tree's paths in it.
set -- scripts/*.sh .ci/run tests/*/*.sh "$build/wine-run.sh"
if shellcheck --severity=warning -- "$@"; then
    shell_status=0
else
    shell_status=1
fi
echo "static checks: shellcheck over $# scripts: $([ "$shell_status" -eq 0 ] && echo clean || echo "findings above")"

# Every C++ file of ours as .clang-format lays it out; a file that differs is named with the
# lines that would change.
sources=$(find app energy logging winutil tests bench -name '*.cpp' -o -name '*.h' | wc -l)
if find app energy logging winutil tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror --; then
    format_status=0
    echo "static checks: clang-format over $sources files: clean"
else
    format_status=1
    echo "static checks: clang-format over $sources files: they differ from .clang-format (clang-format -i fixes them)"
fi

rm -rf "$work"
mkdir -p "$work" "$cache"

# One clang parse per translation unit serves both checks: clang-tidy compiles each unit
# with clang (syntax only) from the command below and reports every compiler warning as a
# clang-diagnostic-* finding (the --checks switch further down turns those on whatever
# .clang-tidy says). A separate clang++ -fsyntax-only pass would parse everything twice.
#
# Each of our entries of the build's compile database becomes a clang command for the same
# target in a one-entry database of its own (NNN/), so that each variant of a file that is
# built several times with different defines is checked, and all run in parallel.
#
# clang cannot find the cross compiler's headers by itself: its MinGW driver does not read
# the "12-posix" version folder of Debian's cross GCC and falls back to the host's
# /usr/include. So the include folders come from the cross compiler's own search list
# (-v -E): its libstdc++ folders first, as system headers, and the MinGW-w64 folder after
# clang's own builtin headers (-idirafter), where clang's driver puts it for this target.
# GCC's private folders (its intrinsics, include-fixed) stay out: clang brings its own.
# With that, clang 14 parses GCC 12's libstdc++ for this code as it is; nothing else needed.
python3 - "$database" "$root" "$work" <<'EOF'
import json, os, shlex, subprocess, sys

database, root, work = sys.argv[1:]
ours = tuple(os.path.join(root, d) + os.sep
             for d in ("app", "energy", "logging", "winutil", "tests", "bench"))

def arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])

entries = []
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    # A file deleted since the tree was last configured is no longer a unit of ours.
    if (path.startswith(ours) and path.endswith((".cpp", ".cc", ".cxx"))
            and os.path.exists(path)):
        entries.append((entry["directory"], path, arguments(entry)))
if not entries:
    sys.exit("static checks: no translation unit of ours in " + database)

cross_compiler = entries[0][2][0]
probe = subprocess.run([cross_compiler, "-v", "-E", "-x", "c++", os.devnull],
                       capture_output=True, text=True, check=True).stderr.splitlines()
search = probe[probe.index("#include <...> search starts here:") + 1:
               probe.index("End of search list.")]
search = [os.path.realpath(line.strip()) for line in search]
libstdcxx = [d for d in search if "/include/c++" in d]
platform = [d for d in search if "/include/c++" not in d and "/lib/gcc/" not in d]
if not libstdcxx or not platform:
    sys.exit("static checks: cannot find the libstdc++ and MinGW-w64 headers of "
             + cross_compiler)
target = ["--target=x86_64-w64-mingw32", "-nostdinc++", "-nostdlibinc"]
for d in libstdcxx:
    target += ["-isystem", d]
for d in platform:
    target += ["-idirafter", d]

def clang_command(path, args):
    # Drop the compiler, the output and the compile-only switch; keep the defines, include
    # folders, language standard and warning flags (-Werror included) exactly as built.
    kept, skip = [], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD") or arg == path:
            pass
        else:
            kept.append(arg)
    return ["clang++"] + target + kept + ["-fsyntax-only", path]

analysed = set()
for number, (directory, path, args) in enumerate(entries):
    unit = os.path.join(work, "%03d" % number)
    os.mkdir(unit)
    with open(os.path.join(unit, "compile_commands.json"), "w") as out:
        json.dump([{"directory": directory, "file": path,
                    "arguments": clang_command(path, args)}], out, indent=1)
    with open(os.path.join(unit, "file"), "w") as out:
        out.write(path + "\n")
    relative = os.path.relpath(path, root)
    test_file = relative.startswith("tests" + os.sep) and path.endswith("_test.cpp")
    bench_file = relative.startswith("bench" + os.sep)
    further_variant = path in analysed
    tidy = not (test_file or bench_file or further_variant)
    if tidy:
        analysed.add(path)
    with open(os.path.join(unit, "mode"), "w") as out:
        out.write("tidy\n" if tidy else "compile\n")
    with open(os.path.join(unit, "compile.rsp"), "w") as out:
        out.write("\n".join('"' + a.replace("\\", "\\\\").replace('"', '\\"') + '"'
                            for a in clang_command(path, args)[1:]) + "\n")
    # What clang-tidy will parse, comments kept, for the cache key.
    preprocess = clang_command(path, args)[1:-2] + [
        "-E", "-C", "-o", os.path.join(unit, "preprocessed"), path]
    with open(os.path.join(unit, "preprocess.rsp"), "w") as out:
        out.write("\n".join('"' + a.replace("\\", "\\\\").replace('"', '\\"') + '"'
                            for a in preprocess) + "\n")
EOF

jobs=$("$root/scripts/jobs.sh")
units=$(find "$work" -mindepth 1 -maxdepth 1 -type d | wc -l)
tidy_units=$(grep -l tidy "$work"/*/mode | wc -l)
echo "static checks: clang over $units translation units, clang-tidy over $tidy_units of them, $jobs at a time"

# Findings in our headers count as well; those in the build tree (generated headers), Boost,
# GoogleTest and the platform's headers do not.
escaped_root=$(printf '%s' "$root" | sed 's/[].[^$*+?(){}|\\]/\\&/g')
header_filter="^$escaped_root/(app|energy|logging|winutil|tests|bench)/"

{
    cat "$script" .clang-tidy
    clang-tidy --version
    echo "$header_filter"
} >"$work/salt"

# Output and exit status land in the unit's folder, so that parallel runs never interleave
# and the summary can name what failed.
# shellcheck disable=SC2016 # the worker expands its own arguments
find "$work" -mindepth 1 -maxdepth 1 -type d -print0 | xargs -0 -P "$jobs" -n 1 sh -c '
    work=$0 cache=$1 filter=$2 unit=$3
    if clang++ "@$unit/preprocess.rsp" 2>/dev/null; then
        key=$(cat "$work/salt" "$unit/mode" "$unit/compile_commands.json" "$unit/preprocessed" |
            sha256sum | cut -c1-64)
        rm -f "$unit/preprocessed"
        echo "$key" >"$unit/key"
        if [ -e "$cache/$key" ]; then
            echo 0 >"$unit/rc"
            : >"$unit/cached"
            exit 0
        fi
    fi
    if [ "$(cat "$unit/mode")" = compile ]; then
        clang++ "@$unit/compile.rsp" >"$unit/out" 2>"$unit/err"
    else
        clang-tidy --quiet "--checks=clang-diagnostic-*" "--header-filter=$filter" -p "$unit" \
            "$(cat "$unit/file")" >"$unit/out" 2>"$unit/err"
    fi
    echo $? >"$unit/rc"' "$work" "$cache" "$header_filter"

python3 - "$work" "$root" "$cache" "$shell_status" "$format_status" <<'EOF'
import glob, os, re, sys

work, root, cache, shell_status, format_status = sys.argv[1:]
diagnostic = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([^]]+)\]$")

compiler, tidy, failed = set(), set(), []
keys, cached, clean = set(), 0, []
for unit in sorted(glob.glob(os.path.join(work, "[0-9]*"))):
    def read(name):
        path = os.path.join(unit, name)
        return open(path, errors="replace").read() if os.path.exists(path) else ""
    text = read("out") + read("err")
    rc = read("rc").strip() or "missing"
    found = False
    for line in text.splitlines():
        match = diagnostic.match(line)
        if not match:
            continue
        path, line_no, column, kind, message, check = match.groups()
        finding = "%s:%s:%s: %s: %s [%s]" % (os.path.relpath(path, root), line_no, column,
                                             kind, message, check)
        is_compiler = check.startswith(("clang-diagnostic-", "-W"))
        (compiler if is_compiler else tidy).add(finding)
        found = True
    if rc != "0" and not found:
        # Failed without a diagnostic we could read: show what it said.
        failed.append((os.path.relpath(read("file").strip(), root), rc, text.strip()))
    key = read("key").strip()
    keys.add(key)
    if os.path.exists(os.path.join(unit, "cached")):
        cached += 1
    elif key and rc == "0" and not found:
        clean.append(key)

for key in clean:
    open(os.path.join(cache, key), "w").close()
# Results of inputs that no longer exist would only pile up.
for entry in os.listdir(cache):
    if entry not in keys:
        os.remove(os.path.join(cache, entry))

def report(title, findings):
    print("static checks: %s: %d finding%s" % (title, len(findings),
                                                "" if len(findings) == 1 else "s"))
    for finding in sorted(findings):
        print("  " + finding)

if cached:
    print("static checks: %d unit%s unchanged since they passed" % (cached,
                                                                "" if cached == 1 else "s"))
report("clang warnings and errors", compiler)
report("clang-tidy", tidy)
for name, rc, text in failed:
    print("static checks: clang-tidy failed on %s (exit status %s):" % (name, rc))
    for line in text.splitlines()[-20:]:
        print("    " + line)
status = 1 if compiler or tidy or failed or shell_status != "0" or format_status != "0" else 0
print("static checks: " + ("FAILED" if status else "passed"))
sys.exit(status)
EOF
