"""What stands in konv.bat's place decides the open's outcome: a folder
named konv.bat gives "Access denied" (code 5) and stays a folder; a missing
c:\\dokwan gives "Invalid filename" (code 3) and nothing is created. Both
are reported after the two report lines, from the open's check in the batch
writer, with exit status 217.
"""

import pytest

from expected import START_UP, SUFFIX, conversion_output, expect_functions, report
from tool import ABSENT, KONV_FOLDER, NO_DOKWAN, Case, assert_case, cases

ARGS = [b"-1" + SUFFIX, b"12" + SUFFIX]
LINES = conversion_output(b"-1", b"12", -3, 34)
AT_OPEN = expect_functions("WriteBatchFile", "WriteBatchFile", "RunConversion", START_UP)

CASES = [
    Case("a folder named konv.bat", args=ARGS, before=KONV_FOLDER, konv=KONV_FOLDER,
         stdout=LINES + report(b"Access denied", 2), status=217,
         then=AT_OPEN),
    Case("no folder c:\\dokwan", args=ARGS, before=NO_DOKWAN, konv=ABSENT,
         stdout=LINES + report(b"Invalid filename", 2), status=217,
         then=AT_OPEN),
]


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
