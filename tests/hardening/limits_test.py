"""The Linux tool under tight limits of its process: a limit of three open
files, with every standard handle open and with each of them closed.

Linux only: Windows has no limit of open files that a user sets, and Wine's
own processes need more descriptors than that, so the limit stops Wine
before the Windows build could run."""

import resource

import pytest

from expected import (BATCH_FAILURE_FRAMES, BATCH_OPEN_FAILURE_AT, at, batch_line_mm,
                      conversion_output_mm, report)
from real_failures_test import _loads_libraries
from tool import CLOSED, UNCHANGED, Case, assert_case, cases

pytestmark = pytest.mark.only_on(
    "linux", reason="Windows sets no limit of open files, and Wine itself needs more files "
    "than the limit leaves it")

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
