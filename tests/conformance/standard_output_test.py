"""Standard output that is not a file: a pipe gets the same bytes; output
that cannot be written at all (descriptor closed, /dev/full, a pipe whose
reader has gone) ends the run at once with exit status 217. The report of
that failure cannot be written either, and the failure that its first line
raises is not reported again: nothing reaches standard error and konv.bat
stays as it was."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (BROKEN_PIPE, CLOSED, DEV_FULL, TO_PIPE, UNCHANGED, Case,  # noqa: E402
                     run_cases, runner_from_arguments)
from expected import (INVALID_INTEGER_AT, POINT_FAILURE_AT, USAGE, at, batch_line,  # noqa: E402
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

if __name__ == "__main__":
    runner = runner_from_arguments()
    runner.timeout = HANG_LIMIT
    failed = run_cases(runner, CASES)
    print(f"{failed} failed" if failed else "all passed")
    sys.exit(1 if failed else 0)
