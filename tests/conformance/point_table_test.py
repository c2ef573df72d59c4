"""Millimetres to points, end to end: the value is given as the width (and a
few as the height), the points come back in report line 2 and in konv.bat;
a result beyond 32 bits ends in the invalid-operation report. The sizes
are the table that the unit tests use too,
tests/convert/point_conversion_cases.txt."""


import pytest

from case_file import read_cases
from tool import UNCHANGED, Case, assert_case, cases
from expected import (FAILED, POINT_FAILURE_AT, SUFFIX, at, batch_line,
                      conversion_output, decimal, point_failure_report, points)

OLD = b"echo old\r\n"
OTHER_MM, OTHER_PT = 297, 842

def table_row(millimetres, points_or_fails, *marks):
    """A row of the shared table: (millimetres, points or FAILED, also run
    under Wine). The expected points are written out in the table, and each
    is checked against the exact ratio below."""
    expected = FAILED if points_or_fails == "fails" else int(points_or_fails)
    return int(millimetres), expected, "wine" in marks


ROWS = [table_row(*fields) for fields in read_cases("point_conversion_cases.txt")]


def row_case(millimetres, expected_pt, on_wine, as_height=False):
    assert points(millimetres) == expected_pt, millimetres
    text = decimal(millimetres)
    width, height = (decimal(OTHER_MM), text) if as_height else (text, decimal(OTHER_MM))
    targets = ("linux", "win32") if on_wine else ("linux",)
    name = f"{'height' if as_height else 'width'} {millimetres} mm -> {expected_pt}"
    case = dict(args=[width + SUFFIX, height + SUFFIX], targets=targets,
                why="the Wine rows are the edges of the conversion; this one differs only in data")
    if expected_pt is FAILED:
        return Case(name, before=OLD, stdout=point_failure_report(), status=217,
                    konv=UNCHANGED, then=at(POINT_FAILURE_AT), **case)
    width_pt, height_pt = (OTHER_PT, expected_pt) if as_height else (expected_pt, OTHER_PT)
    return Case(name, stdout=conversion_output(width, height, width_pt, height_pt),
                status=0, konv=batch_line(width_pt, height_pt), **case)


CASES = [row_case(*row) for row in ROWS] + [
    row_case(-1, -3, True, as_height=True),
    row_case(757584508, 2147483645, False, as_height=True),
    row_case(-757584509, -2147483648, False, as_height=True),
]

@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
