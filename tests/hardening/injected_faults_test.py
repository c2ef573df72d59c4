"""Failures of the platform calls made at the exact call through the POSIX
layer's hooks: CreateFileA refused with each Windows code the tool knows and
one it does not, WriteFile refused or short at the close, and GlobalAlloc
refused at each allocation of start-up in turn and later in a run."""

import sys

import tool_run
from tool_run import Checks, report_pattern, run_error_pattern

ARGS = ["210.0000", "297.0000"]
LINE = tool_run.batch_line(210, 297)

# Windows code of CreateFileA -> the message of the report.
CREATE_FILE = [
    (3, b"Invalid filename"),
    (5, b"Access denied"),
    (19, b"Unknown Run-Time error : 150"),
    (21, b"Unknown Run-Time error : 152"),
    (32, b"Access denied"),
    (112, b"Unknown Run-Time error : 112"),
    (87, b"Unknown Run-Time error : 087"),
]

# MKKONV_TEST_WRITEFILE_ERROR -> what konv.bat holds after the close failed.
WRITE_FILE = [
    ("112", b""),           # the disk is full: nothing accepted
    ("5", b""),             # any refusal of the write is a full disk to the tool
    ("short", LINE[:len(LINE) // 2]),
    ("112@1", b""),         # the close's write is the first and only one
]


def main():
    options = tool_run.arguments()
    checks = Checks("injected faults")
    plain = tool_run.run(options.binary, ARGS)
    lines = plain.stdout
    checks.expect("plain run", plain.status == 0 and plain.konv == LINE and lines.count(b"\r\n") == 2,
                  repr(plain))

    for code, message in CREATE_FILE:
        case = f"CreateFileA fails with {code}"
        r = tool_run.run(options.binary, ARGS, env={"MKKONV_TEST_CREATEFILE_ERROR": str(code)},
                         konv_before=tool_run.OLD_CONTENT)
        checks.expect(case, r.status == 217 and r.stdout.startswith(lines)
                      and report_pattern(message).match(r.stdout[len(lines):]) is not None
                      and r.konv_untouched and r.stderr == b"",
                      f"status {r.status}, stdout {r.stdout!r}, stderr {r.stderr!r}, untouched {r.konv_untouched}")

    for hook, content in WRITE_FILE:
        case = f"WriteFile {hook} at the close"
        r = tool_run.run(options.binary, ARGS, env={"MKKONV_TEST_WRITEFILE_ERROR": hook},
                         konv_before=tool_run.OLD_CONTENT)
        checks.expect(case, r.status == 217 and r.stdout.startswith(lines)
                      and report_pattern(b"Disk Full").match(r.stdout[len(lines):]) is not None
                      and r.konv == content and r.stderr == b"",
                      f"status {r.status}, stdout {r.stdout!r}, konv {r.konv!r}")

    # Start-up allocates more the longer the command line is: 100,000
    # arguments take many chunks. Refuse each request of start-up in turn;
    # the first request that start-up does not reach lets the run go on to
    # the usage line.
    many = ["ab"] * 100000
    reached_end = False
    for request in range(1, 400):
        r = tool_run.run(options.binary, many,
                         env={"MKKONV_TEST_FAIL_GLOBALALLOC": str(request)})
        if r.status == 0:
            checks.expect(f"GlobalAlloc request {request} is past start-up",
                          r.stdout == b"so nich\r\n" and request > 1, repr(r.stdout))
            reached_end = True
            break
        checks.expect(f"GlobalAlloc refused at start-up request {request}",
                      r.status == 203 and run_error_pattern(203).match(r.stdout) is not None
                      and r.stderr == b"" and r.konv is None,
                      f"status {r.status}, stdout {r.stdout!r}")
    checks.expect("start-up requests all tried", reached_end)

    # Memory refused while the run is under way becomes a failure with a report.
    r = tool_run.run(options.driver, ["allocate"], env={"MKKONV_TEST_FAIL_GLOBALALLOC": "2"})
    checks.expect("GlobalAlloc refused in the run", r.status == 217
                  and report_pattern(b"Out of memory").match(r.stdout) is not None and r.stderr == b"",
                  f"status {r.status}, stdout {r.stdout!r}")
    checks.finish()


if __name__ == "__main__":
    sys.exit(main())
