"""The integer syntax of the dimension texts, end to end: each text is given
as the width, followed by five characters that the tool drops. A text that
is read gives the conversion of its value (or, for a value too large to
convert, the point failure); one that is not gives the invalid-integer
report quoting it."""


import pytest

from tool import UNCHANGED, Case, assert_case, cases
from expected import (FAILED, INVALID_INTEGER_AT, POINT_FAILURE_AT, SUFFIX, at,
                      batch_line, conversion_output, invalid_integer_report,
                      point_failure_report, points)

INVALID = None
HEIGHT_TEXT, HEIGHT_PT = b"297", 842
OLD = b"echo old\r\n"

# (dimension text, its value or INVALID, also run under Wine). The Wine rows
# take each branch of the reader once; the rest differ only in data.
ROWS = [
    (b"210", 210, True),
    (b"+297", 297, True),
    (b"-15", -15, True),
    (b"007", 7, False),
    (b"-0", 0, False),
    (b"  42", 42, True),
    (b"\t-5", -5, True),
    (b" \t \t7", 7, False),
    (b"42 ", INVALID, True),
    (b"4 2", INVALID, False),
    (b"", INVALID, True),
    (b"   ", INVALID, False),
    (b"-", INVALID, True),
    (b"+-5", INVALID, False),
    (b"- 5", INVALID, False),
    (b"21.5", INVALID, False),
    (b"1e3", INVALID, False),
    (b"1A", INVALID, True),
    (b"$1A", 26, True),
    (b"$1a", 26, False),
    (b"$aBcD", 0xABCD, False),
    (b"-$10", -16, False),
    (b"$", INVALID, True),
    (b"$-10", INVALID, False),
    (b"0x1A", INVALID, False),
    (b"&17", INVALID, False),
    (b"17h", INVALID, False),
    (b"%1010", 10, True),
    (b"-%1", -1, False),
    (b"%102", INVALID, True),
    (b"%", INVALID, False),
    (b"2147483647", 2147483647, True),
    (b"2147483648", INVALID, True),
    (b"-2147483648", -2147483648, True),
    (b"-2147483649", INVALID, True),
    (b"0" * 33 + b"12", 12, False),
    (b"$7FFFFFFF", 2147483647, False),
    (b"$80000000", -2147483648, False),
    (b"$FFFFFFFF", -1, True),
    (b"-$FFFFFFFF", 1, True),
    (b"$0000000FFFFFFFF", -1, False),
    (b"$100000000", INVALID, True),
    (b"%" + b"1" * 32, -1, False),
    (b"%" + b"1" * 33, INVALID, True),
    (b"-757584509", -757584509, False),
    (b"$2D27D27C", 757584508, False),
]


def quoted(text):
    """The argument as one command-line word: in double quotes, which the
    tool drops (no text here holds a double quote)."""
    assert b'"' not in text
    return b'"' + text + SUFFIX + b'"'


def row_case(text, value, on_wine):
    line = b"mkkonv " + quoted(text) + b" 297" + SUFFIX
    targets = ("linux", "win32") if on_wine else ("linux",)
    why = "the Wine rows take each branch of the reader once; this one differs only in data"
    name = f"{text!r} -> {'invalid' if value is INVALID else value}"
    if value is INVALID:
        return Case(name, command_line=line, before=OLD, stdout=invalid_integer_report(text),
                    status=217, konv=UNCHANGED, targets=targets, why=why,
                    then=at(INVALID_INTEGER_AT, same_as="invalid integer"))
    width_pt = points(value)
    if width_pt is FAILED:
        return Case(name, command_line=line, before=OLD, stdout=point_failure_report(),
                    status=217, konv=UNCHANGED, targets=targets, why=why, then=at(POINT_FAILURE_AT))
    return Case(name, command_line=line,
                stdout=conversion_output(text, HEIGHT_TEXT, width_pt, HEIGHT_PT),
                status=0, konv=batch_line(width_pt, HEIGHT_PT), targets=targets, why=why)


CASES = [row_case(*row) for row in ROWS]

@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
