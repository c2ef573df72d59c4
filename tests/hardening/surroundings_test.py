"""The tool in hostile surroundings: standard output closed, full, a pipe
whose reader has gone, a terminal; standard input and error closed; a
command line of a megabyte and one of 100,000 arguments; every byte from 1
to 255 in an argument; many runs at once on one c:\\dokwan. Each run ends as
it should, within the timeout, and writes nothing to standard error."""

import concurrent.futures
import os
import pty
import subprocess
import sys
import tempfile
import threading
import tty

import tool_run
from tool_run import Checks, report_pattern

ARGS = ["210.0000", "297.0000"]
LINE = tool_run.batch_line(210, 297)


def unusable_output(options, checks, lines):
    """Standard output that takes nothing: the report cannot be written
    either, so the run ends with 217 and nothing else, before konv.bat."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    with open("/dev/full", "wb") as full:
        for name, how in (("closed", "closed"), ("/dev/full", full), ("a pipe without reader", write_end)):
            r = tool_run.run(options.binary, ARGS, stdout=how)
            checks.expect(f"standard output {name}", r.status == 217 and r.stderr == b"" and r.konv is None,
                          f"status {r.status}, stderr {r.stderr!r}, konv {r.konv!r}")
    os.close(write_end)


def terminal(options, checks, lines):
    master, slave = pty.openpty()
    tty.setraw(slave)  # the bytes as written, no line-end translation
    try:
        r = tool_run.run(options.binary, ARGS, stdout=slave)
        os.close(slave)
        slave = -1
        seen = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other side is gone: all is read
                break
            if not chunk:
                break
            seen += chunk
        checks.expect("standard output a terminal", r.status == 0 and seen == lines and r.konv == LINE
                      and r.stderr == b"", f"status {r.status}, seen {seen!r}")
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)


def closed_input_and_error(options, checks, lines):
    for name, kwargs in (("standard input closed", {"stdin": "closed"}),
                         ("standard error closed", {"stderr": "closed"}),
                         ("standard input and error closed", {"stdin": "closed", "stderr": "closed"})):
        r = tool_run.run(options.binary, ARGS, **kwargs)
        checks.expect(name, r.status == 0 and r.stdout == lines and r.konv == LINE and r.stderr == b"",
                      f"status {r.status}, stdout {r.stdout!r}, stderr {r.stderr!r}")


def long_command_lines(options, checks):
    # Linux takes at most 128 KiB in one argument, so a megabyte needs nine.
    r = tool_run.run(options.binary, ["x" * 120000] * 9)
    checks.expect("a command line of a megabyte", r.status == 0 and r.stdout == b"so nich\r\n"
                  and r.stderr == b"", f"status {r.status}, stdout {r.stdout[:100]!r}")

    # Two long arguments: only their first 255 bytes count, less the suffix.
    r = tool_run.run(options.binary, ["9" * 120000, "8" * 120000])
    message = b'"' + b"9" * 250 + b'" is an invalid integer'
    checks.expect("two arguments of 120,000 bytes", r.status == 217
                  and report_pattern(message, 0).match(r.stdout) is not None and r.stderr == b"",
                  f"status {r.status}, stdout {r.stdout[:400]!r}")

    r = tool_run.run(options.binary, ["a"] * 100000)
    checks.expect("100,000 arguments", r.status == 0 and r.stdout == b"so nich\r\n" and r.stderr == b"",
                  f"status {r.status}, stdout {r.stdout!r}")


def every_byte(options, checks):
    # Argument 1 holds the separators 1 to 32 inside double quotes, then
    # every other byte up to 255 but the two quotes; argument 2 holds a
    # double quote inside single quotes. Separators 1 to 32 stand between.
    separators = bytes(range(1, 33))
    ordinary = bytes(b for b in range(33, 256) if b not in (0x22, 0x27))
    line = b"prog " + b'"' + separators + b'"' + ordinary + separators + b"'\"'12345"
    argument = (separators + ordinary)[:255]
    text = argument[:len(argument) - 5]
    message = b'"' + text + b'" is an invalid integer'
    r = tool_run.run(options.binary, command_line=line)
    checks.expect("bytes 1 to 255 in the command line", r.status == 217
                  and report_pattern(message, 0).match(r.stdout) is not None and r.stderr == b"",
                  f"status {r.status}, stdout {r.stdout!r}")

    # The same bytes as process arguments, joined the Windows way: however
    # they split, the run is a usage run or a failure report.
    r = tool_run.run(options.binary, [bytes(range(1, 256)), bytes(range(255, 0, -1))])
    ok = (r.status == 0 and r.stdout == b"so nich\r\n") or (r.status == 217 and r.stdout.endswith(b"\r\n\r\n"))
    checks.expect("bytes 1 to 255 as arguments", ok and r.stderr == b"", f"status {r.status}, stdout {r.stdout!r}")


def concurrent_runs(options, checks):
    """Many runs at once on one c:\\dokwan: each either writes its line or
    finds the file held by another and fails with "Access denied" before
    touching it; konv.bat is never a mix, only empty (just opened) or one
    complete line."""
    sizes = [(100 + 7 * i, 120 + 11 * i) for i in range(16)]
    expected = {size: tool_run.run(options.binary, [f"{size[0]}.0000", f"{size[1]}.0000"]).stdout
                for size in sizes}
    lines = {tool_run.batch_line(*size) for size in sizes}
    with tempfile.TemporaryDirectory(prefix="mkkonv-concurrent-") as shared:
        root, konv = tool_run.prefix(shared)
        env = {k: v for k, v in os.environ.items() if not k.startswith("MKKONV_TEST_")}
        env["WINEPREFIX"] = root
        seen_bad = []
        done = threading.Event()

        def watch():
            while not done.is_set():
                try:
                    with open(konv, "rb") as f:
                        content = f.read()
                except FileNotFoundError:
                    continue
                if content and content not in lines:
                    seen_bad.append(content)

        def one(size):
            return size, subprocess.run([options.binary, f"{size[0]}.0000", f"{size[1]}.0000"], env=env,
                                        capture_output=True, timeout=tool_run.TIMEOUT)

        watcher = threading.Thread(target=watch)
        watcher.start()
        outcomes = []
        try:
            with concurrent.futures.ThreadPoolExecutor(len(sizes)) as pool:
                for _ in range(10):
                    outcomes += list(pool.map(one, sizes))
        finally:
            done.set()
            watcher.join()
        problems = []
        denied = 0
        for size, proc in outcomes:
            lines_of_run = expected[size]
            if proc.returncode == 0 and proc.stdout == lines_of_run:
                continue
            if (proc.returncode == 217 and proc.stdout.startswith(lines_of_run)
                    and report_pattern(b"Access denied").match(proc.stdout[len(lines_of_run):])):
                denied += 1
                continue
            problems.append((size, proc.returncode, proc.stdout, proc.stderr))
        problems += [("stderr", p.stderr) for _, p in outcomes if p.stderr]
        with open(konv, "rb") as f:
            final = f.read()
        print(f"     {len(outcomes)} runs, {denied} found konv.bat held by another")
        checks.expect("many runs at once", not problems and not seen_bad and final in lines,
                      f"problems {problems[:3]!r}, mixed contents {seen_bad[:3]!r}, final {final!r}")


def main():
    options = tool_run.arguments()
    checks = Checks("surroundings")
    lines = tool_run.run(options.binary, ARGS).stdout
    unusable_output(options, checks, lines)
    terminal(options, checks, lines)
    closed_input_and_error(options, checks, lines)
    long_command_lines(options, checks)
    every_byte(options, checks)
    concurrent_runs(options, checks)
    checks.finish()


if __name__ == "__main__":
    sys.exit(main())
