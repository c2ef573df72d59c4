"""Millimetres to points, end to end: the value is given as the width (and a
few as the height), the points come back in report line 2 and in konv.bat;
a result beyond 32 bits ends in the invalid-operation report."""


import pytest

from tool import UNCHANGED, Case, assert_case, cases
from expected import (FAILED, POINT_FAILURE_AT, SUFFIX, at, batch_line,
                      conversion_output, decimal, point_failure_report, points)

OLD = b"echo old\r\n"
OTHER_MM, OTHER_PT = 297, 842

# (millimetres, points or FAILED, also run under Wine). The expected points
# are written out, and each is checked against the exact ratio below.
ROWS = [
    (0, 0, True),
    (1, 3, False),
    (2, 6, False),
    (3, 9, True),      # ratio 8.5039..., as near to a half as any input
    (4, 11, False),
    (10, 28, False),
    (100, 283, False),
    (105, 298, False),
    (124, 351, True),  # ratio 351.4960..., as near to a half from below
    (148, 420, False),
    (210, 595, False),
    (297, 842, False),
    (420, 1191, False),
    (594, 1684, False),
    (841, 2384, False),
    (1189, 3370, False),
    (-1, -3, True),
    (-210, -595, False),
    (-297, -842, False),
    (757584508, 2147483645, True),
    (757584509, FAILED, True),
    (-757584509, -2147483648, True),
    (-757584510, FAILED, True),
    (2147483647, FAILED, False),
    (-2147483648, FAILED, False),
]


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
