"""What stands in konv.bat's place decides the open's outcome: a folder
named konv.bat gives "Access denied" (code 5) and stays a folder; a missing
c:\\dokwan gives "Invalid filename" (code 3) and nothing is created. Both
are reported after the two report lines, from the open's check in the batch
writer, with exit status 217.

Usage: folders_test.py --target linux|win32 --binary ... [--launcher ...]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clients  # noqa: E402
from clients import (START_UP, SUFFIX, Tally, expect_functions,  # noqa: E402
                     failure_report, report_lines, run_cases)
from harness import ABSENT, KONV_FOLDER, NO_DOKWAN, Case  # noqa: E402

ARGS = ["-1" + SUFFIX, "12" + SUFFIX]
LINES = report_lines("-1", "12", -3, 34)
AT_OPEN = expect_functions("WriteBatchFile", "WriteBatchFile", "RunConversion", START_UP)

CASES = [
    Case("a folder named konv.bat", args=ARGS, before=KONV_FOLDER, konv=KONV_FOLDER,
         stdout=LINES + failure_report(b"Access denied", frames=2), status=217,
         then=AT_OPEN),
    Case("no folder c:\\dokwan", args=ARGS, before=NO_DOKWAN, konv=ABSENT,
         stdout=LINES + failure_report(b"Invalid filename", frames=2), status=217,
         then=AT_OPEN),
]


def main():
    _, runner = clients.options_and_runner()
    tally = Tally()
    cases = clients.cases_for(runner, CASES)
    tally.add_failed(run_cases(runner, cases), len(cases))
    tally.finish()


if __name__ == "__main__":
    main()
