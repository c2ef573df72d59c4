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
import select
import tempfile
import threading
import time

import pytest

from expected import (BATCH_FAILURE_FRAMES, BATCH_OPEN_FAILURE_AT, USAGE, at, batch_line_mm,
                      conversion_output_mm, ends_in_report, invalid_integer_report, report)
from command_line import split_command_line
from tool import (ABSENT, CLOSED, KEEP, UNCHANGED, Case, assert_case, cases, check, run_case,
                  run_on_terminal)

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


# Each byte from 1 to 255 in a width argument of its own, "(b)" and the
# five dropped characters, which no join or split can make an integer; and
# all of them in one run, as two arguments.
BYTE_RUNS = [[b"(" + bytes([b]) + b").0000", b"297.0000"] for b in range(1, 256)] + [
    [bytes(range(1, 256)), bytes(range(255, 0, -1))]]


def arguments_seen(target, args, result):
    """The arguments after the program name as the tool must get them: on
    Linux exactly its argv; under Wine the line that list2cmdline joined
    (and the launcher handed over unchanged), split by the tool's rules."""
    if target == "linux":
        return list(args)
    return split_command_line(result.command_line)[1:]


def outcome(arguments):
    """The usage line unless there are two arguments, else the report on
    the width's text: its first 255 bytes less the last five, here never an
    integer (a parenthesis or byte 1 in front)."""
    if len(arguments) != 2:
        return USAGE, 0
    return invalid_integer_report(arguments[0][:255][:-5]), 217


def test_bytes_1_to_255_as_arguments(runner, target):
    runner.run(args=[])  # no konv.bat in the prefix that the Wine runs share
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        results = list(pool.map(lambda args: runner.run(args=args, before=KEEP), BYTE_RUNS))
    problems = []
    for args, r in zip(BYTE_RUNS, results):
        stdout, status = outcome(arguments_seen(target, args, r))
        found = check(r, stdout=stdout, status=status, konv=ABSENT, stderr=b"")
        if found:
            problems.append(f"arguments {args[0][:12]!r}...: " + "; ".join(found))
    if problems:
        pytest.fail(f"{len(problems)} of {len(BYTE_RUNS)} runs:\n" + "\n".join(problems[:5]),
                    pytrace=False)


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
                  then=at(BATCH_OPEN_FAILURE_AT))),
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


class StartTogether:
    """Holds the runs of one round at their start: each child, just before
    it starts the program, waits until every run of the round has come that
    far (or a minute has passed), and then all start at once. Started one
    after another, most runs of the Linux tool would end before the next
    began, and none would find konv.bat held."""

    WAIT = 60

    def __init__(self, count):
        self.count = count
        self.ready_out, self.ready_in = os.pipe()
        self.go_out, self.go_in = os.pipe()

    def preexec(self):
        """In each child: one byte to say it is there, then the wait for the
        byte that lets all go (nobody takes it, so all see it)."""
        os.write(self.ready_in, b"r")
        select.select([self.go_out], [], [], self.WAIT)

    def release(self):
        """Once every child has come (or the wait is over), lets them go."""
        deadline = time.monotonic() + self.WAIT
        arrived = 0
        while arrived < self.count and select.select([self.ready_out], [], [],
                                                     max(0, deadline - time.monotonic()))[0]:
            arrived += len(os.read(self.ready_out, self.count - arrived))
        os.write(self.go_in, b"g")

    def close(self):
        for fd in (self.ready_out, self.ready_in, self.go_out, self.go_in):
            os.close(fd)


def test_many_runs_at_once_on_one_dokwan(runner, target):
    """Each run either writes its line or finds the file held by another and
    fails with "Access denied" before touching it; konv.bat is never a mix,
    only empty (just opened) or one complete line. The point values have 2
    to 5 digits, so the lines differ in length and a shorter line written
    over a longer one leaves the longer one's end behind, which is no line
    of any run; lines of one length would hide such a mix. Some runs must
    find the file held: the 16 runs of a round start together (StartTogether)
    and meet at the open."""
    sizes = [(width, height) for width in (10, 100, 1000, 10000) for height in (20, 200, 2000, 20000)]
    rounds = 10
    lines = {batch_line_mm(*size) for size in sizes}
    with tempfile.TemporaryDirectory(prefix="mkkonv-concurrent-") as shared:
        drive_c = runner._drive_c(shared)
        konv = drive_c + "/dokwan/konv.bat"
        seen_bad = []
        done = threading.Event()

        def read():
            try:
                with open(konv, "rb") as f:
                    return f.read()
            except (FileNotFoundError, PermissionError):
                return None

        # A read is not atomic with a run's truncation and write: it may take
        # the length of the content before and the bytes of the content after
        # (a line with the end of a longer one). What a run left behind stays
        # until the next run truncates it, so only content that two reads in
        # a row agree on counts.
        def watch():
            while not done.is_set():
                content = read()
                if content and content not in lines and read() == content:
                    seen_bad.append(content)

        def one(size, together):
            return size, runner.run(args=[f"{size[0]}.0000", f"{size[1]}.0000"], before=KEEP,
                                    prefix=shared, preexec=together.preexec)

        runner.run(args=[], prefix=shared)  # a fresh c:\dokwan for all of them
        watcher = threading.Thread(target=watch)
        watcher.start()
        outcomes = []
        try:
            with concurrent.futures.ThreadPoolExecutor(len(sizes)) as pool:
                for _ in range(rounds):
                    together = StartTogether(len(sizes))
                    try:
                        runs = [pool.submit(one, size, together) for size in sizes]
                        together.release()
                        outcomes += [run.result() for run in runs]
                    finally:
                        together.close()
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
        assert denied > 0, "no run found konv.bat held by another"
