"""Failures end to end: the report's lines after whatever the driver had
written, the exit status, konv.bat, and the function each address of the
report lies in. (The failures of konv.bat: tests/clients/folders_test.py for
what stands in its place, tests/hardening/injected_faults_test.py for the
platform's calls refused.)"""

import re

import pytest

from tool import UNCHANGED, Case, assert_case, cases, check, symbolize
from expected import (INVALID_INTEGER_AT, POINT_FAILURE_AT, Where, after_a_call_reaching, at,
                      function_name, invalid_integer_report, point_failure_report)

OLD = b"echo old\r\n"


def invalid(name, text, **case):
    """A run that ends in the invalid-integer report quoting `text`."""
    return Case(name, before=OLD, stdout=invalid_integer_report(text), status=217,
                konv=UNCHANGED, then=at(INVALID_INTEGER_AT),
                **case)


def point_failure(name, width, height):
    return Case(name, args=[width, height], before=OLD, stdout=point_failure_report(),
                status=217, konv=UNCHANGED, then=at(POINT_FAILURE_AT))


# Run-time error 203 while the argument list is built, before the failure
# services exist: the plain run-time error report, its origin in the memory
# manager just after its call that raises the error, its frames from there
# out through SplitCommandLine to the process entry.
MAX_FRAMES = 16
START_UP_203 = re.compile(
    rb"Runtime error 203 at 0x([0-9A-F]{8})\r\n  0x([0-9A-F]{8})\r\n"
    + rb"(?:  0x([0-9A-F]{8})\r\n)?" * MAX_FRAMES + rb"\r\n")
# The memory manager's routines, as its callers know them. The origin lies in
# one of them, or in a routine of the manager's own that one of them called.
MEMORY_MANAGER = {"AllocateMemory", "AllocatePermanentBytes", "ReleaseMemory"}
START_UP_203_AT = Where(None, last_frame="ProcessEntry",
                        origin_test=after_a_call_reaching("RaiseRunError"))


def out_of_memory_at_start_up(result, runner):
    problems = START_UP_203_AT.problems(runner.binary, result.addresses)
    names = [function_name(symbolize(runner.binary, a)) for a in result.addresses]
    if not MEMORY_MANAGER & set(names[1:3]):
        problems.append(f"neither the origin nor the first frame line lies in the memory "
                        f"manager: {names}")
    if "SplitCommandLine" not in names[2:]:
        problems.append(f"no frame line in SplitCommandLine: {names}")
    return problems


LONG_TEXT = bytes(ord("a") + i % 26 for i in range(250))

CASES = [
    invalid("invalid width", b"abc", args=["abc.0000", "297.0000"]),
    invalid("invalid height after a valid width", b"29x", args=["210.0000", "29x.0000"]),
    invalid("both invalid: the width is quoted", b"w1", args=["w1.0000", "h2.0000"]),
    invalid("empty width argument", b"", args=["", "297.0000"]),
    invalid("two empty arguments", b"", command_line=b'mkkonv "" \'\''),
    invalid("5-character arguments", b"", args=["21000", "29700"]),
    invalid("an invalid height is found before a point failure", b"",
            args=["757584509.0000", "1234"]),
    invalid("a double quote is quoted unchanged", b'1"2',
            command_line=b"mkkonv '1\"2.0000' 297.0000"),
    invalid("directives are quoted unchanged", b"%s%d%%s",
            command_line=b"mkkonv %s%d%%s.0000 297.0000"),
    # 300 characters: the argument list cuts it to 255, the suffix takes 5,
    # and all 250 are quoted, the message not cut either.
    invalid("a 250-character text", LONG_TEXT, args=[LONG_TEXT + b"x" * 50, "297.0000"]),

    point_failure("width too large", "757584509.0000", "297.0000"),
    point_failure("width too small", "-757584510.0000", "297.0000"),
    point_failure("height too large after a valid width", "210.0000", "757584509.0000"),
    point_failure("height too small after a valid width", "210.0000", "-2147483648.0000"),
    point_failure("both too large: the width fails first", "2147483647.0000",
                  "2147483647.0000"),

    Case("out of memory while the arguments are split",
         args=["210.0000", "297.0000"], env={"MKKONV_TEST_FAIL_GLOBALALLOC": "1"},
         before=OLD, stdout=START_UP_203, status=203, konv=UNCHANGED,
         then=out_of_memory_at_start_up, targets=("linux",), hooked=True,
         why="a fault injected through the Linux tool's test hooks"),
]

@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)


def test_the_width_and_the_height_name_one_point(runner):
    """An invalid width and an invalid height are raised from one and the
    same point of TextToInteger."""
    origins = set()
    for args, text in [(["w1.0000", "297.0000"], b"w1"), (["210.0000", "h2.0000"], b"h2")]:
        r = runner.run(args=args)
        problems = check(r, stdout=invalid_integer_report(text), status=217)
        problems += INVALID_INTEGER_AT.problems(runner.binary, r.addresses)
        assert not problems, (args, problems)
        origins.add(r.addresses[0])
    assert len(origins) == 1, [f"0x{origin:08X}" for origin in sorted(origins)]
