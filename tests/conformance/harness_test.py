"""The harness on itself: echo_command_line writes back the command line it
received, so every row must come back byte for byte, and the konv.bat state
that a row prepares must be what the harness then finds."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (ABSENT, ADDRESS, ANY, KONV_FOLDER, NO_DOKWAN, UNCHANGED,  # noqa: E402
                     Case, Result, check, join_command_line, main, symbolize)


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
    Case("empty", command_line=b"", stdout=b"", targets=("linux",)),

    # Argument vectors, joined as list2cmdline joins them.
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
         stdout=b"", status=217, targets=("linux",)),
    Case("exit status", program="C:\\windows\\system32\\cmd.exe",
         command_line=b"cmd /c exit 217", stdout=b"", status=217, targets=("win32",)),
]


def self_checks():
    """check() itself, on made-up results: it must see every difference."""
    def result(stdout=b"ab", status=0, konv=ABSENT, touched=False):
        return Result(b"", stdout, b"", status, konv, touched)

    failures = []

    def expect(problems, count, what):
        if len(problems) != count:
            failures.append(f"{what}: {problems}")

    expect(check(result(), stdout=b"ab", status=0, konv=ABSENT), 0, "all equal")
    expect(check(result(), stdout=b"ac"), 1, "one byte differs")
    expect(check(result(), stdout=b"ab\r\n"), 1, "output longer")
    expect(check(result(), status=217), 1, "status differs")
    expect(check(result(konv=b"x"), konv=ABSENT), 1, "konv.bat appeared")
    expect(check(result(konv=b"x", touched=True), konv=UNCHANGED, before=b"x"), 1,
           "konv.bat rewritten with the same bytes")
    expect(check(result(stdout=b"at 0x0040123g"), stdout=b"at " + ADDRESS), 1,
           "not an address")
    expect(check(result(stdout=b"at 0x0040123a"), stdout=b"at " + ADDRESS), 1,
           "lower-case address")
    expect(check(result(), stdout=ANY, konv=ANY), 0, "nothing compared")
    r = result(stdout=b"0x00401000 / 0xFFFFFFFF")
    expect(check(r, stdout=ADDRESS + b" / " + ADDRESS), 0, "two addresses")
    if r.addresses != [0x401000, 0xFFFFFFFF]:
        failures.append(f"captured addresses {r.addresses}")
    if join_command_line([b"a b", b"\xe4", ""]) != b'"a b" \xe4 ""':
        failures.append("join_command_line")
    for failure in failures:
        print("FAIL self-check " + failure)
    return not failures


if __name__ == "__main__":
    if not self_checks():
        sys.exit(1)
    main(CASES)
