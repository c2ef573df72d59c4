"""The Linux build gets its arguments as exec passed them: quotes of either
kind, control characters and a program path with an apostrophe reach the
tool byte for byte, through its platform's join and its own split.
Standard output, exit status and konv.bat byte for byte. (The Windows build
gets the line its starter joined; its splitting is in conversion_run_test.)"""

import contextlib
import os
import shutil

import pytest

from expected import batch_line_mm, conversion_output_mm, invalid_integer_report
from tool import Case, assert_case, cases

A4 = ["210.0000", "297.0000"]
A4_LINES = conversion_output_mm(210, 297)
A4_BATCH = batch_line_mm(210, 297)


def exact(name, args, text):
    """A width argument that reaches the tool whole, and so the report
    quotes exactly `text`, its first characters."""
    return Case(name, args=args, stdout=invalid_integer_report(text), status=217)


CASES = [
    exact("a single quote in front", ["'210.0000", "297.0000"], b"'210"),
    exact("a double quote inside", ['2"10.0000', "297.0000"], b'2"10'),
    exact("quotes of both kinds and a blank", ["'2\"1 0'.0000", "297.0000"], b"'2\"1 0'"),
    exact("a line feed and a control character", ["2\n1\x010.0000", "297.0000"], b"2\n1\x010"),
    # Split at the line feed, the height would be two arguments.
    Case("a line feed in the dropped characters", args=["210.0000", "297.\n000"],
         stdout=A4_LINES, konv=A4_BATCH),
    Case("an empty argument and a double quote alone", args=['"', ""],
         stdout=invalid_integer_report(b""), status=217),
]


@pytest.mark.only_on("linux", reason="the Windows build gets the line its starter joined")
@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)


def _copied_to(relative, binary):
    """An `around` that puts a copy of the tool at `relative` in the run's
    working folder."""
    @contextlib.contextmanager
    def around(drive_c, scratch):
        path = os.path.join(scratch, relative)
        os.makedirs(os.path.dirname(path))
        shutil.copy2(binary, path)
        yield
    return around


@pytest.mark.only_on("linux", reason="the Windows build gets the line its starter joined")
@pytest.mark.parametrize("program, start", [
    ("./o'neil/mkkonv", "copy"),                 # the path typed, with an apostrophe
    ("it's", "exec -a"),                         # a name of its own given by exec
], ids=["an apostrophe in the program path", "exec -a with an apostrophe"])
def test_program_name_with_an_apostrophe(runner, program, start):
    """The program-name token ends where argv[0] ends: the run converts."""
    case = Case("A4", args=A4, stdout=A4_LINES, konv=A4_BATCH)
    if start == "copy":
        extras = dict(around=_copied_to(program, runner.binary),
                      wrap_argv=lambda argv: [program] + argv[1:])
    else:
        extras = dict(wrap_argv=lambda argv: ["bash", "-c", 'exec -a "$0" "$@"', program] + argv)
    assert_case(runner, case, **extras)
