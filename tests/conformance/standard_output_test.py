"""Standard output that is not a file: a pipe gets the same bytes; output
that cannot be written at all (descriptor closed, /dev/full, a pipe whose
reader has gone) ends the run at once with exit status 217. The report of
that failure cannot be written either, and the failure that its first line
raises is not reported again: nothing reaches standard error and konv.bat
stays as it was."""


import pytest

import tool

from tool import (BROKEN_PIPE, CLOSED, DEV_FULL, TO_PIPE, UNCHANGED, Case, assert_case,
                  cases)
from expected import (INVALID_INTEGER_AT, POINT_FAILURE_AT, USAGE, at, batch_line,
                      conversion_output, invalid_integer_report, point_failure_report)

OLD = b"echo old\r\n"
A4 = ["210.0000", "297.0000"]

# A run that re-entered its report without end would not stop: each run
# here must end within this many seconds (a start under Wine takes under one).
HANG_LIMIT = 20


def unusable(name, output, args):
    return Case(f"{name}, standard output {output}", args=args, output=output, before=OLD,
                stdout=b"", status=217, konv=UNCHANGED)


CASES = [
    Case("usage line to a pipe", args=[], output=TO_PIPE, stdout=USAGE),
    Case("conversion to a pipe", args=A4, output=TO_PIPE,
         stdout=conversion_output(b"210", b"297", 595, 842), konv=batch_line(595, 842)),
    Case("invalid-integer report to a pipe", args=["abc.0000", "297.0000"], output=TO_PIPE,
         before=OLD, stdout=invalid_integer_report(b"abc"), status=217, konv=UNCHANGED,
         then=at(INVALID_INTEGER_AT)),
    Case("point failure report to a pipe", args=["757584509.0000", "297.0000"],
         output=TO_PIPE, before=OLD, stdout=point_failure_report(), status=217,
         konv=UNCHANGED, then=at(POINT_FAILURE_AT)),

    unusable("conversion", CLOSED, A4),
    unusable("conversion", DEV_FULL, A4),
    unusable("conversion", BROKEN_PIPE, A4),
    unusable("usage", CLOSED, []),
    unusable("usage", BROKEN_PIPE, []),
    unusable("invalid width", DEV_FULL, ["abc.0000", "297.0000"]),
    unusable("point failure", BROKEN_PIPE, ["757584509.0000", "297.0000"]),
]

@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    runner.timeout = HANG_LIMIT
    try:
        assert_case(runner, case)
    finally:
        runner.timeout = tool.TIMEOUT
