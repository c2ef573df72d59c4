"""The out-of-range width on the fault road, read back through the
program's symbol table.

757584509 mm is 2147483647.56 points: the conversion traps in the
floating-point unit, the process's exception filter turns the trap into
"Invalid floating point operation", and nothing precedes the report. Its
address must lie in RoundToInteger (the control-word restore at which the
trap is taken), and its frame lines in RoundToInteger's caller, in the
driver and in start-up after the driver's call. Under Wine, the same run
with Wine's exception trace on shows that the exception really was the
floating-point invalid operation (0xC0000090), taken at the report's
address.
"""

import re

import pytest

from expected import START_UP, SUFFIX, expect_functions, report
from tool import ABSENT, ANY, Case, assert_case, cases

REPORT = report(b"Invalid floating point operation", 3)
SYMBOLS = expect_functions("RoundToInteger", "RoundToInteger", "MillimetresToPoints",
                           "RunConversion", START_UP)


def trapped_at_report_address(result, runner):
    """Wine's exception trace names the exception and the instruction at
    which it was taken; both must match the report."""
    problems = SYMBOLS(result, runner)
    traces = re.findall(rb"dispatch_exception code=([0-9a-f]+)\b[^\n]*", result.stderr)
    if not traces:
        return problems + [f"no exception in Wine's trace: {result.stderr[-400:]!r}"]
    if traces[0] != b"c0000090":
        problems.append(f"the first exception was {traces[0].decode()}, not c0000090")
    first = re.search(rb"dispatch_exception code=[^\n]*", result.stderr).group(0)
    ip = re.search(rb"\bip=([0-9a-f]+)", first)
    if ip and int(ip.group(1), 16) != result.addresses[0]:
        problems.append(f"the trap was taken at 0x{int(ip.group(1), 16):08X}, "
                        f"the report names 0x{result.addresses[0]:08X}")
    return problems


CASES = [
    Case("width 757584509 mm", args=[b"757584509" + SUFFIX, b"297" + SUFFIX],
         stdout=REPORT, status=217, konv=ABSENT, then=SYMBOLS),
    Case("height 757584509 mm", args=[b"297" + SUFFIX, b"757584509" + SUFFIX],
         stdout=REPORT, status=217, konv=ABSENT, then=SYMBOLS),
    Case("width 757584509 mm, Wine's exception trace", targets=("win32",),
         why="Wine's own exception trace",
         args=[b"757584509" + SUFFIX, b"297" + SUFFIX], env={"WINEDEBUG": "+seh"},
         stdout=REPORT, stderr=ANY, status=217, konv=ABSENT,
         then=trapped_at_report_address),
]


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
