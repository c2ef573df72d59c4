"""A stack overflow behind the tool's own start-up (fault_driver recurse):
the run must end with the failure report of run-time error 202 and status
217 on both builds, never hang or die silently. The frame lines walk the
overflowed stack from the fault outward: at most 257 to a file, 9 to a
terminal (Linux)."""

import os
import re

import pytest

from tool import run_on_terminal

FRAME = rb"  0x[0-9A-F]{8}\r\n"


def report(frames):
    return re.compile(rb"An unhandled exception occurred at 0x([0-9A-F]{8}) :\r\n"
                      rb"Unknown Run-Time error : 202\r\n  0x\1\r\n(?:" + FRAME + rb"){%d}\r\n\Z" % frames)


# Under AddressSanitizer the report's calls run on the reserve stack, which
# the sanitizer does not know; it says so once and carries on. That notice
# is the only thing a sanitized run may write to standard error.
SANITIZER_NOTICE = re.compile(
    rb"==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return: [^\n]*\n"
    rb"False positive error reports may follow\n"
    rb"For details see [^\n]*\n")


def test_stack_overflow_with_output_to_a_file(runner, driver):
    r = runner.run(program=driver, args=["recurse"], timeout=120)
    stderr = SANITIZER_NOTICE.sub(b"", r.stderr) if "ASAN_OPTIONS" in os.environ else r.stderr
    assert (r.status, stderr) == (217, b"")
    assert report(257).match(r.stdout), r.stdout[:300]


@pytest.mark.only_on("linux", reason="Wine takes a terminal for its console and adds escape sequences "
                     "of its own to what the tool writes")
def test_stack_overflow_with_output_to_a_terminal(runner, driver):
    r, seen = run_on_terminal(runner, program=driver, args=["recurse"])
    assert r.status == 217
    assert report(9).match(seen), seen
