#!/bin/sh
# Static checks of our own sources: every translation unit of app/, energy/, logging/,
# winutil/, tests/ and bench/ is compiled a second time, by clang 14 for the same target with
# the defines and flags of the MinGW-w64 build, and analysed by clang-tidy with the checks in
# .clang-tidy (scripts/run_clang_tidy.py, which says what it analyses and what it remembers);
# clang-format's check of every C++ file of ours against .clang-format; and ShellCheck, at
# warning level, over our shell scripts and the Wine launcher configured in BUILD_DIR; and
# actionlint over the GitHub workflows. Exits non-zero on any compiler warning, clang-tidy,
# clang-format, shellcheck or actionlint finding.
#
# Usage: scripts/static_checks.sh [BUILD_DIR]
#   BUILD_DIR is a configured mingw tree whose compile_commands.json names the translation
#   units and their flags (default: build/mingw); the headers its build generates are made
#   first, and nothing else is built. Work files go to BUILD_DIR/static-checks,
#   the units that passed are remembered in BUILD_DIR/static-checks-cache.
#   JOBS units are checked at a time (default: one per core).
set -eu
cd "$(dirname "$(realpath "$0")")/.."
root=$(pwd)
build=$(realpath -m "${1:-build/mingw}")
database=$build/compile_commands.json
work=$build/static-checks
cache=$build/static-checks-cache

for tool in clang++ clang-tidy clang-format python3 shellcheck ninja node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "static checks: $tool not found (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done
if [ ! -f "$database" ]; then
    echo "static checks: $database not found; configure that tree first (cmake --preset mingw)" >&2
    exit 1
fi

# A tree that is only configured lacks the headers that its build generates (the event ids
# that app/main.cpp includes), which the clang compile below needs: each is made by its own
# rule. In a built tree they are up to date and nothing runs.
ninja -C "$build" -t targets all | sed -n 's/^\([^/][^:]*\.h\): CUSTOM_COMMAND$/\1/p' |
    while IFS= read -r header; do
        cmake --build "$build" --target "$header" >/dev/null
    done

# The launcher is checked as configured, with the build tree's paths in it.
set -- scripts/*.sh .ci/run tests/*/*.sh installer/*.sh "$build/wine-run.sh"
if shellcheck --severity=warning -- "$@"; then
    shell_status=0
else
    shell_status=1
fi
echo "static checks: shellcheck over $# scripts: $([ "$shell_status" -eq 0 ] && echo clean || echo "findings above")"

# The workflows, by actionlint (scripts/actionlint.sh installs its pinned copy into BUILD_DIR).
if "$root/scripts/actionlint.sh" "$build"; then
    workflow_status=0
else
    workflow_status=1
fi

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

# The clang compile and clang-tidy: 0 when clean, 1 with findings (listed), 2 when it could
# not run (and said why).
jobs=$("$root/scripts/jobs.sh")
if python3 "$root/scripts/run_clang_tidy.py" "$database" "$work" "$cache" "$jobs"; then
    tidy_status=0
else
    tidy_status=$?
fi
if [ "$tidy_status" -gt 1 ]; then
    exit 1
fi

if [ "$tidy_status" -ne 0 ] || [ "$shell_status" -ne 0 ] || [ "$format_status" -ne 0 ] ||
    [ "$workflow_status" -ne 0 ]; then
    echo "static checks: FAILED"
    exit 1
fi
echo "static checks: passed"
