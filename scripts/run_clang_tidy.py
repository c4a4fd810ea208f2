#!/usr/bin/env python3
"""The clang part of the static checks (scripts/static_checks.sh runs it).

Beyond Debian's run-clang-tidy it finds the cross compiler's headers for clang (the header
probe), checks each variant of a file built several times, and skips units that passed as-is.

Every translation unit of app/, energy/, logging/, winutil/, tests/ and bench/ in the build's
compile database is compiled a second time, by clang 14 for the same target with the defines
and flags of the MinGW-w64 build. clang-tidy takes about ten seconds a unit (it matches over
all of windows.h, libstdc++ and GoogleTest), so the checks of .clang-tidy analyse the code the
tests and the tool rest on: app/, energy/, logging/, winutil/, the test helpers, the programs
of the tests, and the first variant of a file built several times with other defines (the
fixture libraries). The test files (tests/<folder>/*_test.cpp) and the benchmark get the naming
check alone, which costs little beyond the parse, so that one naming rule holds for every file
of ours; further variants get the clang compile with its warnings only. Prints the findings;
exits 0 when there are none, 1 when there are, and 2 when it cannot run at all.

Usage: scripts/run_clang_tidy.py DATABASE WORK CACHE JOBS
  DATABASE is the build's compile_commands.json. WORK is emptied and receives one folder per
  unit: its one-entry database and what clang or clang-tidy printed. CACHE remembers the units
  that passed, under a hash of everything their result depends on: the preprocessed text with
  comments (so NOLINT marks count), the command, .clang-tidy, the clang-tidy version and this
  program. JOBS units are checked at a time.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
OUR_FOLDERS = ("app", "energy", "logging", "winutil", "tests", "bench")
DIAGNOSTIC = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([^]]+)\]$")


class CannotRun(Exception):
    pass


def arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def our_entries(database):
    """(directory, file, build arguments) of every C++ unit of ours in the database."""
    ours = tuple(os.path.join(ROOT, d) + os.sep for d in OUR_FOLDERS)
    entries = []
    with open(database) as source:
        for entry in json.load(source):
            path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
            # A file deleted since the tree was last configured is no longer a unit of ours.
            if (path.startswith(ours) and path.endswith((".cpp", ".cc", ".cxx"))
                    and os.path.exists(path)):
                entries.append((entry["directory"], path, arguments(entry)))
    if not entries:
        raise CannotRun("static checks: no translation unit of ours in " + database)
    return entries


def target_switches(cross_compiler):
    """clang's switches for the cross build's target and headers.

    clang cannot find the cross compiler's headers by itself: its MinGW driver does not read
    the "12-posix" version folder of Debian's cross GCC and falls back to the host's
    /usr/include. So the include folders come from the cross compiler's own search list
    (-v -E): its libstdc++ folders first, as system headers, and the MinGW-w64 folder after
    clang's own builtin headers (-idirafter), where clang's driver puts it for this target.
    GCC's private folders (its intrinsics, include-fixed) stay out: clang brings its own.
    With that, clang 14 parses GCC 12's libstdc++ for this code as it is; nothing else needed.
    """
    try:
        probe = subprocess.run([cross_compiler, "-v", "-E", "-x", "c++", os.devnull],
                               capture_output=True, text=True, check=True).stderr.splitlines()
        search = probe[probe.index("#include <...> search starts here:") + 1:
                       probe.index("End of search list.")]
    except (OSError, subprocess.CalledProcessError, ValueError) as error:
        raise CannotRun("static checks: cannot read the header search list of %s: %s"
                        % (cross_compiler, error)) from error
    search = [os.path.realpath(line.strip()) for line in search]
    libstdcxx = [d for d in search if "/include/c++" in d]
    platform = [d for d in search if "/include/c++" not in d and "/lib/gcc/" not in d]
    if not libstdcxx or not platform:
        raise CannotRun("static checks: cannot find the libstdc++ and MinGW-w64 headers of "
                        + cross_compiler)
    switches = ["--target=x86_64-w64-mingw32", "-nostdinc++", "-nostdlibinc"]
    for d in libstdcxx:
        switches += ["-isystem", d]
    for d in platform:
        switches += ["-idirafter", d]
    return switches


def clang_command(target, path, args):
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


def header_filter():
    """Findings in our headers count as well; those in the build tree (generated headers),
    Boost, GoogleTest and the platform's headers do not."""
    escaped_root = "".join("\\" + c if c in "].[^$*+?(){}|\\" else c for c in ROOT)
    return "^%s/(%s)/" % (escaped_root, "|".join(OUR_FOLDERS))


def salt(filter_):
    """What every unit's result depends on besides its own input."""
    with open(os.path.realpath(__file__), "rb") as runner, \
            open(os.path.join(ROOT, ".clang-tidy"), "rb") as config:
        text = runner.read() + config.read()
    version = subprocess.run(["clang-tidy", "--version"], stdout=subprocess.PIPE, check=True)
    return text + version.stdout + (filter_ + "\n").encode()


def plan_units(entries, work):
    """One unit per entry of ours: a clang command for the same target in a one-entry
    database of its own (NNN/), so that each variant of a file that is built several times
    with different defines is checked, and all can run in parallel.

    One clang parse per unit serves both checks: clang-tidy compiles each unit with clang
    (syntax only) from that command and reports every compiler warning as a
    clang-diagnostic-* finding (its --checks switch turns those on whatever .clang-tidy says).
    A separate clang++ -fsyntax-only pass would parse everything twice.
    """
    target = target_switches(entries[0][2][0])
    units, analysed = [], set()
    for number, (directory, path, args) in enumerate(entries):
        folder = os.path.join(work, "%03d" % number)
        os.mkdir(folder)
        command = clang_command(target, path, args)
        database = json.dumps([{"directory": directory, "file": path, "arguments": command}],
                              indent=1)
        with open(os.path.join(folder, "compile_commands.json"), "w") as out:
            out.write(database)
        relative = os.path.relpath(path, ROOT)
        test_file = relative.startswith("tests" + os.sep) and path.endswith("_test.cpp")
        bench_file = relative.startswith("bench" + os.sep)
        if path in analysed:
            mode = "compile"
        elif test_file or bench_file:
            mode = "naming"
        else:
            mode = "tidy"
        analysed.add(path)
        units.append({"folder": folder, "directory": directory, "path": path,
                      "command": command, "database": database, "mode": mode})
    return units


def check_unit(unit, salt_, cache, filter_):
    """Runs clang or clang-tidy over one unit unless the cache holds its input; what it
    printed lands in the unit's folder, so that the summary can name what failed."""
    folder, path = unit["folder"], unit["path"]
    # What clang-tidy will parse, comments kept, for the cache key.
    preprocessed = os.path.join(folder, "preprocessed")
    preprocess = unit["command"][:-2] + ["-E", "-C", "-o", preprocessed, path]
    unit.update(key="", cached=False)
    if subprocess.run(preprocess, cwd=unit["directory"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode == 0:
        key = hashlib.sha256()
        key.update(salt_)
        key.update((unit["mode"] + "\n").encode())
        key.update(unit["database"].encode())
        with open(preprocessed, "rb") as text:
            key.update(text.read())
        os.remove(preprocessed)
        unit["key"] = key.hexdigest()
        if os.path.exists(os.path.join(cache, unit["key"])):
            unit.update(cached=True, rc=0, text="")
            return unit
    if unit["mode"] == "compile":
        command, cwd = unit["command"], unit["directory"]
    else:
        checks = "clang-diagnostic-*"
        if unit["mode"] == "naming":
            checks = "-*,clang-diagnostic-*,readability-identifier-naming"
        command = ["clang-tidy", "--quiet", "--checks=" + checks,
                   "--header-filter=" + filter_, "-p", folder, path]
        cwd = ROOT
    run = subprocess.run(command, cwd=cwd, capture_output=True)
    for name, data in (("out", run.stdout), ("err", run.stderr)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    unit.update(rc=run.returncode,
                text=(run.stdout + run.stderr).decode(errors="replace"))
    return unit


def report(title, findings):
    print("static checks: %s: %d finding%s" % (title, len(findings),
                                                "" if len(findings) == 1 else "s"))
    for finding in sorted(findings):
        print("  " + finding)


def summarise(units, cache):
    """Prints the findings, remembers the units that passed, and returns the exit status."""
    compiler, tidy, failed = set(), set(), []
    keys, cached, clean = set(), 0, []
    for unit in units:
        found = False
        for line in unit["text"].splitlines():
            match = DIAGNOSTIC.match(line)
            if not match:
                continue
            path, line_no, column, kind, message, check = match.groups()
            finding = "%s:%s:%s: %s: %s [%s]" % (os.path.relpath(path, ROOT), line_no, column,
                                                 kind, message, check)
            is_compiler = check.startswith(("clang-diagnostic-", "-W"))
            (compiler if is_compiler else tidy).add(finding)
            found = True
        if unit["rc"] != 0 and not found:
            # Failed without a diagnostic we could read: show what it said.
            failed.append((os.path.relpath(unit["path"], ROOT), unit["rc"],
                           unit["text"].strip()))
        keys.add(unit["key"])
        if unit["cached"]:
            cached += 1
        elif unit["key"] and unit["rc"] == 0 and not found:
            clean.append(unit["key"])

    for key in clean:
        open(os.path.join(cache, key), "w").close()
    # Results of inputs that no longer exist would only pile up.
    for entry in os.listdir(cache):
        if entry not in keys:
            os.remove(os.path.join(cache, entry))

    if cached:
        print("static checks: %d unit%s unchanged since they passed" % (
            cached, "" if cached == 1 else "s"))
    report("clang warnings and errors", compiler)
    report("clang-tidy", tidy)
    for name, rc, text in failed:
        print("static checks: clang-tidy failed on %s (exit status %s):" % (name, rc))
        for line in text.splitlines()[-20:]:
            print("    " + line)
    return 1 if compiler or tidy or failed else 0


def main(database, work, cache, jobs):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    os.makedirs(cache, exist_ok=True)
    try:
        units = plan_units(our_entries(database), work)
    except CannotRun as error:
        print(error, file=sys.stderr)
        return 2
    tidy_units = sum(1 for unit in units if unit["mode"] == "tidy")
    naming_units = sum(1 for unit in units if unit["mode"] == "naming")
    print("static checks: clang over %d translation units, clang-tidy over %d of them and its "
          "naming check alone over %d more, %d at a time"
          % (len(units), tidy_units, naming_units, jobs), flush=True)

    filter_ = header_filter()
    salt_ = salt(filter_)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        checked = list(pool.map(lambda unit: check_unit(unit, salt_, cache, filter_), units))
    return summarise(checked, cache)


if __name__ == "__main__":
    if len(sys.argv) != 5 or not sys.argv[4].isdigit() or int(sys.argv[4]) < 1:
        print("usage: run_clang_tidy.py DATABASE WORK CACHE JOBS", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])))
