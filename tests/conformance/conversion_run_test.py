"""The usage run and the conversion run, end to end: standard output, exit
status and konv.bat byte for byte."""


import pytest

from tool import ABSENT, UNCHANGED, Case, check, assert_case, cases
from expected import USAGE, batch_line, conversion_output

OLD = b"echo old konv.bat\r\n"


def usage(name, before=OLD, **where):
    """A usage run: one line, exit 0, and konv.bat left exactly as it was."""
    return Case(name, before=before, stdout=USAGE, status=0,
                konv=UNCHANGED if isinstance(before, bytes) else ABSENT, **where)


def conversion(name, width_text, height_text, width_pt, height_pt, **case):
    return Case(name, stdout=conversion_output(width_text, height_text, width_pt, height_pt),
                status=0, konv=batch_line(width_pt, height_pt), **case)


def same_again(result, runner):
    """A second run over the first run's konv.bat gives the same bytes."""
    again = runner.run(args=REPEATED_ARGS, before=result.konv)
    return check(again, stdout=result.stdout, status=result.status, konv=result.konv)


REPEATED_ARGS = ["148.0000", "210.0000"]
LONGER_OLD = b"rem " + b"x" * 400 + b"\r\nrem the end\r\n"

CASES = [
    usage("no arguments", args=[]),
    usage("no arguments, konv.bat absent", args=[], before=ABSENT),
    usage("one argument", args=["210.0000"]),
    usage("three valid arguments", args=["210.0000", "297.0000", "148.0000"]),
    usage("three arguments, konv.bat absent", args=["210.0000", "297.0000", "1.0000"],
          before=ABSENT),
    usage("program name only", command_line=b"mkkonv"),
    usage("blanks only", command_line=b"   \t "),
    # The count of -1. Wine puts the program path in place of an empty
    # command line, so there only the Linux build can be given one.
    usage("empty command line", command_line=b"", targets=("linux",),
          why="Wine puts the program path in place of an empty command line"),

    conversion("A4 portrait", b"210", b"297", 595, 842, args=["210.0000", "297.0000"]),
    Case("A4 portrait, the whole file", args=["210.0000", "297.0000"],
         stdout=b"Abmessungen =  210 x 297\r\n            => 595 x 842\r\n",
         konv=b'c:\\"program files"\\gs\\gs8.00\\bin\\gswin32 -q -dNOPAUSE -dBATCH '
              b"-sDEVICE=pdfwrite  -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842 "
              b"-sOutputFile=c:\\dokwan\\temp.pdf -c .setpdfwrite -f c:\\dokwan\\temp.ps"),
    conversion("negative width", b"-210", b"297", -595, 842, args=["-210.0000", "297.0000"]),
    conversion("sign and leading zero shown as typed", b"+0210", b"297", 595, 842,
               args=["+0210.0000", "297.0000"]),
    conversion("zero", b"0", b"-0", 0, 0, args=["0.0000", "-0.0000"]),
    # Quotes group blanks into one argument; the suffix may hold blanks.
    conversion("blanks inside quotes", b"  210", b"297", 595, 842,
               command_line=b'mkkonv "  210 x  y" 297\' mm  \''),
    conversion("separators between the arguments", b"420", b"594", 1191, 1684,
               command_line=b"  mkkonv\t420.0000  \t 594.0000  "),
    conversion("the longest file", b"-757584509", b"-757584509", -2147483648, -2147483648,
               args=["-757584509.0000", "-757584509.0000"]),
    conversion("a longer konv.bat is replaced whole", b"105", b"148", 298, 420,
               args=["105.0000", "148.0000"], before=LONGER_OLD),
    conversion("an equal-sized konv.bat is rewritten", b"210", b"297", 595, 842,
               args=["210.0000", "297.0000"], before=b"y" * 198),
    conversion("repeat runs give the same bytes", b"148", b"210", 420, 595,
               args=REPEATED_ARGS, then=same_again),
]

@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
