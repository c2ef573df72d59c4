"""Failures of the platform calls made at the exact call through the test
hooks of the Linux tool's test variant: CreateFileA refused with each
Windows code the tool knows and one it does not, WriteFile refused or short
at the close (and, where konv.bat is a terminal, at the end of the batch
line's statement), and GlobalAlloc refused at each allocation of start-up in
turn and later in a run."""

import contextlib
import os

import pytest

from expected import (BATCH_CLOSE_FAILURE_AT, BATCH_FAILURE_FRAMES, BATCH_OPEN_FAILURE_AT, at,
                      batch_line_mm, conversion_output_mm, ends_in_report, lines_then_report,
                      report, run_error_pattern)
from tool import ABSENT, DEVICE, UNCHANGED, Case, assert_case, cases, raw_terminal

pytestmark = pytest.mark.only_on("linux", reason="faults injected through the Linux tool's test hooks")

ARGS = ["210.0000", "297.0000"]
LINE = batch_line_mm(210, 297)
LINES = conversion_output_mm(210, 297)
OLD = b"rem the batch line of an earlier run\r\n"


def injected(name, env, message, konv, where):
    """A failure of konv.bat after both report lines, from the check in
    WriteBatchFile that `where` names."""
    return Case(name, args=ARGS, env=env, hooked=True, before=OLD, status=217,
                stdout=report(message, BATCH_FAILURE_FRAMES, before=LINES), konv=konv,
                then=at(where))


# Windows code of CreateFileA -> the message of the report; konv.bat untouched.
# Every refused open names the same point, the check right after the open.
CREATE_FILE = [
    injected(f"CreateFileA fails with {code}", {"MKKONV_TEST_CREATEFILE_ERROR": str(code)},
             message, UNCHANGED, BATCH_OPEN_FAILURE_AT)
    for code, message in [
        (3, b"Invalid filename"),
        (5, b"Access denied"),
        (19, b"Unknown Run-Time error : 150"),
        (21, b"Unknown Run-Time error : 152"),
        (32, b"Access denied"),
        (112, b"Unknown Run-Time error : 112"),
        (87, b"Unknown Run-Time error : 087"),
    ]
]

# MKKONV_TEST_WRITEFILE_ERROR -> what konv.bat holds after the close failed.
# The content reaches the file only at the close: the open has already
# truncated it, and the failure comes from the check right after the close.
WRITE_FILE = [
    injected(f"WriteFile {hook} at the close", {"MKKONV_TEST_WRITEFILE_ERROR": hook},
             b"Disk Full", content, BATCH_CLOSE_FAILURE_AT)
    for hook, content in [
        ("112", b""),           # the disk is full: nothing accepted
        ("5", b""),             # any refusal of the write is a full disk to the tool
        ("short", LINE[:len(LINE) // 2]),
        ("112@1", b""),         # the close's write is the first and only one
    ]
]

CASES = [Case("plain run", args=ARGS, hooked=True, stdout=LINES, konv=LINE)] + CREATE_FILE + WRITE_FILE


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)


@contextlib.contextmanager
def terminal_at_konv_bat(received):
    """An `around` for runner.run: konv.bat a link to a terminal in raw
    mode, whose bytes `received` gets once the run is over."""
    master, slave = raw_terminal()
    os.set_blocking(master, False)

    @contextlib.contextmanager
    def around(drive_c, scratch):
        os.symlink(os.ttyname(slave), os.path.join(drive_c, "dokwan", "konv.bat"))
        yield
        try:
            while chunk := os.read(master, 4096):
                received.append(chunk)
        except BlockingIOError:  # all that arrived is read
            pass
    try:
        yield around
    finally:
        os.close(master)
        os.close(slave)


# A terminal has a flush hook: the batch line goes out in one WriteFile at
# the end of its statement, and the close hands over one more, empty. The
# first refused is the line's (a full disk); the second refused, the line
# has arrived and the empty write keeps the system's code.
TERMINAL_WRITES = [("112@1", b"Disk Full", b""), ("5@2", b"Access denied", LINE)]


@pytest.mark.parametrize("hook, message, arrived", TERMINAL_WRITES)
def test_write_file_refused_on_a_terminal(runner, hook, message, arrived):
    received = []
    with terminal_at_konv_bat(received) as around:
        case = Case(f"WriteFile {hook} on a terminal", args=ARGS, hooked=True, status=217,
                    env={"MKKONV_TEST_WRITEFILE_ERROR": hook},
                    stdout=lines_then_report(LINES, message), konv=DEVICE)
        assert_case(runner, case, around=around)
    assert b"".join(received) == arrived


def test_global_alloc_refused_at_each_request_of_start_up(runner):
    # Start-up allocates more the longer the command line is: 100,000
    # arguments take many chunks. Refuse each request of start-up in turn;
    # the first request that start-up does not reach lets the run go on to
    # the usage line.
    many = ["ab"] * 100000
    for request in range(1, 400):
        r = runner.run(args=many, hooked=True, env={"MKKONV_TEST_FAIL_GLOBALALLOC": str(request)})
        if r.status == 0:
            assert r.stdout == b"so nich\r\n" and request > 1, (request, r.stdout)
            return
        assert (r.status, r.stderr, r.konv) == (203, b"", ABSENT), request
        assert run_error_pattern(203).match(r.stdout), (request, r.stdout)
    pytest.fail("start-up still fails at request 400")


def test_global_alloc_refused_in_the_run_is_a_failure_with_a_report(runner, driver):
    # Memory refused while the run is under way becomes a failure with a report.
    r = runner.run(program=driver, args=["allocate"], env={"MKKONV_TEST_FAIL_GLOBALALLOC": "2"})
    assert (r.status, r.stderr) == (217, b"")
    assert ends_in_report(b"", b"Out of memory")(r.stdout), r.stdout
