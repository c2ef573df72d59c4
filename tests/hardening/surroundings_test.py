"""The tool in hostile surroundings: standard output a terminal, standard
input and error closed, an environment without a single variable, the
longest command line Windows allows, a command line of a megabyte and one
of 100,000 arguments, every byte from 1 to 255 in an argument, many runs at
once on one c:\\dokwan. Each run ends as it should, within the timeout,
and writes nothing to standard error.
(Standard output closed, full or a pipe without reader: see
tests/conformance/standard_output_test.py, on both builds.)"""

import concurrent.futures
import os
import tempfile
import threading

import pytest

from expected import (BATCH_FAILURE_AT, BATCH_FAILURE_FRAMES, USAGE, at, batch_line_mm,
                      conversion_output_mm, ends_in_report, invalid_integer_report, report)
from tool import CLOSED, KEEP, UNCHANGED, Case, assert_case, cases, run_case, run_on_terminal

ARGS = ["210.0000", "297.0000"]
LINE = batch_line_mm(210, 297)
LINES = conversion_output_mm(210, 297)

# CreateProcess takes at most 32,767 characters, its terminating zero included.
LONGEST_WINDOWS_LINE = 32766
A4_LINE = b"mkkonv 210.0000 297.0000"

ONLY_LINUX_LONG = "Windows caps a command line at 32,767 characters"

# Argument 1 holds the separators 1 to 32 inside double quotes, then every
# other byte up to 255 but the two quotes; argument 2 holds a double quote
# inside single quotes. Separators 1 to 32 stand between.
SEPARATORS = bytes(range(1, 33))
ORDINARY = bytes(b for b in range(33, 256) if b not in (0x22, 0x27))
EVERY_BYTE_LINE = b"prog " + b'"' + SEPARATORS + b'"' + ORDINARY + SEPARATORS + b"'\"'12345"
EVERY_BYTE_TEXT = (SEPARATORS + ORDINARY)[:-5]

CASES = [
    Case("standard input closed", args=ARGS, stdin=CLOSED, stdout=LINES, konv=LINE),
    Case("standard error closed", args=ARGS, stderr_to=CLOSED, stdout=LINES, konv=LINE,
         stderr=b""),
    Case("standard input and error closed", args=ARGS, stdin=CLOSED, stderr_to=CLOSED,
         stdout=LINES, konv=LINE, stderr=b""),
    Case("the longest command line Windows allows",
         command_line=A4_LINE + b" " * (LONGEST_WINDOWS_LINE - len(A4_LINE)),
         stdout=LINES, konv=LINE),
    Case("a command line of a megabyte", args=["x" * 120000] * 9, stdout=USAGE,
         targets=("linux",), why=ONLY_LINUX_LONG),
    # Only the first 255 bytes of an argument count, less the suffix.
    Case("two arguments of 120,000 bytes", args=["9" * 120000, "8" * 120000],
         stdout=invalid_integer_report(b"9" * 250), status=217,
         targets=("linux",), why=ONLY_LINUX_LONG),
    Case("100,000 arguments", args=["a"] * 100000, stdout=USAGE,
         targets=("linux",), why=ONLY_LINUX_LONG),
    Case("bytes 1 to 255 in the command line", command_line=EVERY_BYTE_LINE,
         stdout=invalid_integer_report(EVERY_BYTE_TEXT), status=217),
]


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)


def test_bytes_1_to_255_as_arguments(runner):
    # Joined the Windows way: however they split, the run is a usage run or
    # a failure report.
    r = runner.run(args=[bytes(range(1, 256)), bytes(range(255, 0, -1))])
    assert r.stderr == b""
    assert (r.status, r.stdout) == (0, USAGE) or (r.status == 217 and r.stdout.endswith(b"\r\n\r\n"))


@pytest.mark.only_on("linux", reason="Wine needs variables of its own to start at all")
def test_an_environment_of_no_variable_or_of_one(runner, tmp_path):
    """Started by env -i, where the environment ends where it starts. With no
    variable, neither WINEPREFIX nor HOME, drive C is /.wine/drive_c, which
    holds no c:\\dokwan here: the report of the missing folder, the
    prefix's konv.bat untouched. With WINEPREFIX alone, the prefix's."""
    if os.path.exists("/.wine/drive_c/dokwan"):
        pytest.skip("a run without an environment would write to /.wine/drive_c/dokwan")
    prefix = str(tmp_path)
    rows = [
        ([], Case("no variable", args=ARGS, before=b"echo old\r\n", konv=UNCHANGED, status=217,
                  stdout=report(b"Invalid filename", BATCH_FAILURE_FRAMES, before=LINES),
                  then=at(BATCH_FAILURE_AT))),
        ([b"WINEPREFIX=" + prefix.encode()], Case("WINEPREFIX alone", args=ARGS, stdout=LINES,
                                                  konv=LINE)),
    ]
    for variables, case in rows:
        problems = run_case(runner, case, prefix=prefix,
                            wrap_argv=lambda argv: [b"env", b"-i", *variables, *argv])
        assert not problems, (case.name, problems)


@pytest.mark.only_on("linux", reason="Wine takes a terminal for its console and adds escape sequences "
                     "of its own to what the tool writes")
def test_standard_output_a_terminal(runner):
    r, seen = run_on_terminal(runner, args=ARGS)
    assert (r.status, seen, r.konv, r.stderr) == (0, LINES, LINE, b"")


def test_many_runs_at_once_on_one_dokwan(runner, target):
    """Each run either writes its line or finds the file held by another and
    fails with "Access denied" before touching it; konv.bat is never a mix,
    only empty (just opened) or one complete line."""
    sizes = [(100 + 7 * i, 120 + 11 * i) for i in range(16)]
    rounds = 10
    lines = {batch_line_mm(*size) for size in sizes}
    with tempfile.TemporaryDirectory(prefix="mkkonv-concurrent-") as shared:
        drive_c = runner._drive_c(shared)
        konv = drive_c + "/dokwan/konv.bat"
        seen_bad = []
        done = threading.Event()

        def watch():
            while not done.is_set():
                try:
                    with open(konv, "rb") as f:
                        content = f.read()
                except (FileNotFoundError, PermissionError):
                    continue
                if content and content not in lines:
                    seen_bad.append(content)

        def one(size):
            return size, runner.run(args=[f"{size[0]}.0000", f"{size[1]}.0000"], before=KEEP,
                                    prefix=shared)

        runner.run(args=[], prefix=shared)  # a fresh c:\dokwan for all of them
        watcher = threading.Thread(target=watch)
        watcher.start()
        outcomes = []
        try:
            with concurrent.futures.ThreadPoolExecutor(len(sizes)) as pool:
                for _ in range(rounds):
                    outcomes += list(pool.map(one, sizes))
        finally:
            done.set()
            watcher.join()
        problems = []
        denied = 0
        for (width, height), r in outcomes:
            own = conversion_output_mm(width, height)
            if r.status == 0 and r.stdout == own and r.stderr == b"":
                continue
            if r.status == 217 and ends_in_report(own, b"Access denied")(r.stdout) and r.stderr == b"":
                denied += 1
                continue
            problems.append(((width, height), r.status, r.stdout, r.stderr))
        with open(konv, "rb") as f:
            final = f.read()
        print(f"{len(outcomes)} runs, {denied} found konv.bat held by another")
        assert not problems, problems[:3]
        assert not seen_bad, seen_bad[:3]
        assert final in lines
