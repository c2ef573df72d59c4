"""The integer syntax of the dimension texts, end to end: each text is given
as the width, followed by five characters that the tool drops. A text that
is read gives the conversion of its value (or, for a value too large to
convert, the point failure); one that is not gives the invalid-integer
report quoting it. The texts are the table that the unit test of the
reader uses too, tests/convert/dimension_text_cases.txt."""


import pytest

from case_file import read_cases
from tool import UNCHANGED, Case, assert_case, cases
from expected import (FAILED, INVALID_INTEGER_AT, POINT_FAILURE_AT, SUFFIX, at,
                      batch_line, conversion_output, invalid_integer_report,
                      point_failure_report, points)

INVALID = None
HEIGHT_TEXT, HEIGHT_PT = b"297", 842
OLD = b"echo old\r\n"

def table_row(text, value, *marks):
    """A row of the shared table: (text, its value or INVALID, also run
    under Wine)."""
    return text, INVALID if value == "invalid" else int(value), "wine" in marks


# The Wine rows take each branch of the reader once; the rest differ only
# in data.
ROWS = [table_row(*fields) for fields in read_cases("dimension_text_cases.txt")]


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
                    then=at(INVALID_INTEGER_AT))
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
