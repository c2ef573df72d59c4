"""The Linux tool under tight limits of its process: a limit of three open
files, with every standard handle open and with each of them closed; and a
limit on its address space, from where the kernel cannot even start the
program to where a run no longer notices the limit. A run that the kernel
lets start ends with its conversion or with the tool's own report, never by
a signal; the kernel's kill (SIGSEGV, after the start's point of no return)
is accepted only below the limit that the manual page gives (NOTES).

Linux only: Windows has no limit of open files that a user sets, and Wine's
own processes need more descriptors and far more address space than the
tool, so either limit stops Wine before the Windows build could run."""

import contextlib
import os
import resource

import pytest

from expected import (BATCH_FAILURE_FRAMES, BATCH_OPEN_FAILURE_AT, at, batch_line,
                      batch_line_mm, conversion_output, conversion_output_mm, report,
                      report_pattern, run_error_pattern)
from real_failures_test import _loads_libraries
from tool import CLOSED, UNCHANGED, Case, assert_case, cases, check

pytestmark = pytest.mark.only_on(
    "linux", reason="Windows sets no limit of open files, and Wine itself needs more files "
    "and address space than either limit leaves it")

ARGS = ["210.0000", "297.0000"]
LINE = batch_line_mm(210, 297)
LINES = conversion_output_mm(210, 297)
OLD = b"echo old\r\n"


# --- a limit of three open files -------------------------------------------

def three_open_files():
    resource.setrlimit(resource.RLIMIT_NOFILE, (3, 3))


def too_many_open_files(name, **handles):
    """No descriptor for konv.bat: the report after both lines, from the
    check right after the open; an existing konv.bat stays as it was."""
    return Case(name, args=ARGS, before=OLD, konv=UNCHANGED, status=217,
                stdout=report(b"Too many open files", BATCH_FAILURE_FRAMES, before=LINES),
                then=at(BATCH_OPEN_FAILURE_AT), **handles)


# With one standard handle closed, the open gets its number; the file may
# not keep it (nothing meant for that handle may reach konv.bat), and no
# number above the three is free.
DESCRIPTOR_CASES = [
    too_many_open_files("every standard handle open"),
    too_many_open_files("standard input closed", stdin=CLOSED),
    too_many_open_files("standard error closed", stderr_to=CLOSED),
    # The first report line cannot be written, so the run ends there, before
    # the open: all that shows is the status and konv.bat untouched.
    Case("standard output closed", args=ARGS, output=CLOSED, before=OLD, konv=UNCHANGED,
         status=217, stdout=b""),
]


@pytest.mark.parametrize("case", cases(DESCRIPTOR_CASES))
def test_three_open_files(runner, case):
    if _loads_libraries(runner.binary):
        pytest.skip("a build with the C library has its libraries opened under the same limit")
    assert_case(runner, case, preexec=three_open_files)


# --- a limit on the address space -------------------------------------------

KiB = 1024

# The manual page (NOTES): the program starts under a limit of 750 KiB or
# more while the strings that exec puts on its stack, the program's path
# (twice: as the path exec was given and as argument 0), its arguments and
# its environment, each with its zero byte, take less than 4 KiB; each
# further 4 KiB of them, or part of it, needs 4 KiB more.
DOCUMENTED_START = 750 * KiB


def documented_start(program, args, env):
    strings = (2 * (len(program) + 1) + sum(len(a) + 1 for a in args)
               + sum(len(k) + len(v) + 2 for k, v in env.items()))
    return DOCUMENTED_START + 4 * KiB * (strings // (4 * KiB))


@contextlib.contextmanager
def environment_of(variables):
    """The test's environment replaced by `variables` (the runner adds
    WINEPREFIX) while the runs are made, and given back afterwards."""
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(variables)
    try:
        yield
    finally:
        os.environ.clear()
        os.environ.update(saved)


def address_space(limit):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def converts(stdout, konv):
    return lambda r: check(r, stdout=stdout, status=0, konv=konv, stderr=b"")


def fails_with(pattern, status):
    def problems(r):
        if (r.status, r.stderr) == (status, b"") and pattern.match(r.stdout):
            return []
        return [f"expected a report matching {pattern.pattern[:60]!r} and status {status}, "
                f"got status {r.status}: {r.stdout[:160]!r} {r.stderr[:160]!r}"]
    return problems


def any_of(*outcomes):
    def problems(r):
        found = [outcome(r) for outcome in outcomes]
        return [] if [] in found else [p for f in found for p in f]
    return problems


BIG = ["0" * 131_000 + "210.0000", "0" * 131_000 + "297.0000"]


def workloads(driver):
    """(name, program or None for the tool, arguments, environment or None
    for the test's own, the outcome of every run that starts, limits above
    the documented start besides those next to it)."""
    short = {}
    return [
        ("a conversion, short environment", None, ARGS, short, converts(LINES, LINE),
         [1 << 20, 2 << 20, 4_000_000]),
        ("a conversion, the test's environment", None, ARGS, None, converts(LINES, LINE),
         [1 << 20, 4_000_000]),
        # The joined line and the arguments' texts are the large blocks: from
        # where the run starts to where they fit, the start-up's report of
        # running out of memory; then the conversion of 250 zeros each.
        ("arguments of 131,000 bytes", None, BIG, short, any_of(
            fails_with(run_error_pattern(203), 203),
            converts(conversion_output(b"0" * 250, b"0" * 250, 0, 0), batch_line(0, 0))),
         [1_200_000, 1_440_000, 1_460_000, 4_000_000]),
        # Behind the tool's own start-up, a stack and a heap without end:
        # whatever the limit leaves them, the run ends with the report.
        ("a stack without end", driver, ["recurse"], short,
         fails_with(report_pattern(b"Unknown Run-Time error : 202"), 217), [1 << 20, 4_000_000]),
        ("memory without end", driver, ["allocate"], short,
         fails_with(report_pattern(b"Out of memory"), 217), [1 << 20, 4_000_000]),
    ]


def test_address_space_limits(runner, driver, tmp_path):
    if _loads_libraries(runner.binary):
        pytest.skip("a build with the C library needs more address space for its loader "
                    "than such limits leave")
    prefix = str(tmp_path / "prefix")
    problems = []
    for name, program, args, variables, outcome, more in workloads(driver):
        program = program or runner.binary
        own = variables is None
        start = documented_start(program, args,
                                 dict(os.environ if own else variables, WINEPREFIX=prefix))
        below = [100_000, start - 4 * KiB, start - 1]
        above = [start, start + 4 * KiB] + [limit for limit in more if limit > start]
        with contextlib.nullcontext() if own else environment_of(variables):
            for limit in below + above:
                try:
                    r = runner.run(program=program, args=args, before=OLD, prefix=prefix,
                                   preexec=address_space(limit))
                except OSError:
                    # exec refused the arguments before it let go of the
                    # process: no start at all
                    found = [] if limit < start else ["exec refused the program"]
                else:
                    if r.status == -11 and limit < start:
                        continue  # the kernel's kill, where the manual page allows it
                    found = outcome(r)
                if found:
                    problems.append(f"{name}, limit {limit} (documented start {start}): "
                                    + "; ".join(found))
    assert not problems, "\n".join(problems)
