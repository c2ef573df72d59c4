"""The harness on itself: echo_command_line writes back the command line it
received, so every row must come back byte for byte, and the konv.bat state
that a row prepares must be what the harness then finds."""


import pytest

from command_line import linux_join, split_command_line, windows_join
from tool import (ABSENT, ADDRESS, ANY, KONV_FOLDER, NO_DOKWAN, UNCHANGED, Case, Result,
                  assert_case, cases, check, symbolize)


def echoed(result):
    return result.command_line


def at_main(result, runner):
    name = symbolize(runner.binary, result.addresses[0])
    return [] if name == "main" else [f"address 0x{result.addresses[0]:08X} is in {name}"]


LONG = b"prog " + bytes(32 + i % 95 for i in range(32000))

CASES = [
    # Exact command lines.
    Case("plain", command_line=b"prog a b", stdout=echoed),
    Case("double quotes", command_line=b'prog "a b" "c', stdout=echoed),
    Case("doubled quotes", command_line=b'prog ""a"" """" x""y', stdout=echoed),
    Case("single quotes", command_line=b"prog 'a b' ''", stdout=echoed),
    Case("backslashes", command_line=b'prog a\\"b c:\\dokwan\\ \\\\"', stdout=echoed),
    Case("tabs", command_line=b"prog\ta\t\tb\t", stdout=echoed),
    Case("control characters", command_line=b"prog \x01\x1f\x7f x", stdout=echoed),
    Case("bytes 128 to 255", command_line=b"prog " + bytes(range(128, 256)),
         stdout=echoed),
    Case("leading and trailing blanks", command_line=b"   prog  a  ", stdout=echoed),
    Case("blanks only", command_line=b"   ", stdout=echoed),
    Case("no arguments", command_line=b"prog", stdout=echoed),
    Case("very long", command_line=LONG, stdout=echoed),
    # Wine replaces an empty command line with the program's path.
    Case("empty", command_line=b"", stdout=b"", targets=("linux",),
         why="Wine puts the program path in place of an empty command line"),

    # Argument vectors: the Linux build's own join of its argv, the line
    # that list2cmdline joins under Wine.
    Case("arguments", args=["210.0000", "297.0000"], stdout=echoed),
    Case("arguments to quote", args=["a b", "", "c\"d", "e\\", "\tf"], stdout=echoed),
    Case("argument bytes 128 to 255", args=[bytes(range(160, 256))], stdout=echoed),

    # The konv.bat states a case can start from; each case starts afresh.
    Case("konv.bat pre-filled", args=[], before=b"old content\r\n",
         konv=UNCHANGED, stdout=echoed),
    Case("konv.bat absent again", args=[], konv=ABSENT, stdout=echoed),
    Case("no dokwan", args=[], before=NO_DOKWAN, konv=ABSENT, stdout=echoed),
    Case("konv.bat a folder", args=[], before=KONV_FOLDER, konv=KONV_FOLDER,
         stdout=echoed),

    # Report addresses: matched, captured and symbolized.
    Case("address", command_line=b"prog", env={"ECHO_REPORT_ADDRESS": "1"},
         stdout=b"prog\r\nat " + ADDRESS, then=at_main),

    # The exit status comes through (under Wine, through the launcher).
    Case("exit status", program="/bin/sh", args=["-c", "exit 217"],
         stdout=b"", status=217, targets=("linux",), why="a Linux program"),
    Case("exit status", program="C:\\windows\\system32\\cmd.exe",
         command_line=b"cmd /c exit 217", stdout=b"", status=217, targets=("win32",),
         why="a Windows program"),
]


def made_up(stdout=b"ab", status=0, konv=ABSENT, touched=False):
    return Result(b"", stdout, b"", status, konv, touched)


# check() itself, on made-up results: it must see every difference.
CHECKS = [
    ("all equal", made_up(), dict(stdout=b"ab", status=0, konv=ABSENT), 0),
    ("one byte differs", made_up(), dict(stdout=b"ac"), 1),
    ("output longer", made_up(), dict(stdout=b"ab\r\n"), 1),
    ("status differs", made_up(), dict(status=217), 1),
    ("konv.bat appeared", made_up(konv=b"x"), dict(konv=ABSENT), 1),
    ("konv.bat rewritten with the same bytes", made_up(konv=b"x", touched=True),
     dict(konv=UNCHANGED, before=b"x"), 1),
    ("not an address", made_up(stdout=b"at 0x0040123g"), dict(stdout=b"at " + ADDRESS), 1),
    ("lower-case address", made_up(stdout=b"at 0x0040123a"), dict(stdout=b"at " + ADDRESS), 1),
    ("nothing compared", made_up(), dict(stdout=ANY, konv=ANY), 0),
]


@pytest.mark.parametrize("name, result, expectations, count", CHECKS, ids=[c[0] for c in CHECKS])
def test_check_sees_every_difference(name, result, expectations, count):
    assert len(check(result, **expectations)) == count


def test_check_captures_the_addresses():
    result = made_up(stdout=b"0x00401000 / 0xFFFFFFFF")
    assert check(result, stdout=ADDRESS + b" / " + ADDRESS) == []
    assert result.addresses == [0x401000, 0xFFFFFFFF]


# The command-line models themselves: the two joinings, and the split on
# rows of its rules (quotes of both kinds, doubled quotes, separators).
JOINS = [
    (windows_join, [b"a b", b"\xe4", "", b'c"d', b"e f\\"], b'"a b" \xe4 "" c\\"d "e f\\\\"'),
    (linux_join, [b"a b", b"\xe4", "", b'c"d', b"e f\\"], b'"a b" \xe4 "" c\'"\'d "e f\\"'),
    (linux_join, [b"it's", b'"a b"', b"x\ny"], b'"it\'s" \'"\'"a b"\'"\' "x\ny"'),
]
SPLITS = [
    (b'prog "a b" c', [b"prog", b"a b", b"c"]),
    (b'prog ab"c d"e \'f g', [b"prog", b"abc de", b"f g"]),
    (b'prog ""a"" """" x""y \'\'', [b"prog", b"a", b"", b"xy", b""]),
    (b"prog it's x", [b"prog", b"its x"]),
    (b"prog 'say \"hi\"' \"it's\"", [b"prog", b'say "hi"', b"it's"]),
    (b"prog a\nb\x01c\tdef \"", [b"prog", b"a", b"b", b"c", b"def", b""]),
    (b"  \t ", []),
]


@pytest.mark.parametrize("join, argv, line", JOINS)
def test_joining(join, argv, line):
    assert join(argv) == line


@pytest.mark.parametrize("line, tokens", SPLITS)
def test_splitting(line, tokens):
    assert split_command_line(line) == tokens


@pytest.mark.parametrize("case", cases(CASES))
def test_case(runner, case):
    assert_case(runner, case)
