"""The failures of the batch file's write made for real rather than through
the hooks: a full file system (a small tmpfs, mounted when running as root)
and a file-size limit that lets only part of the line through. Each case
that cannot be made here is skipped with its reason."""

import os
import resource
import subprocess
import sys
import tempfile

import tool_run
from tool_run import Checks, report_pattern

ARGS = ["210.0000", "297.0000"]
LINE = tool_run.batch_line(210, 297)


def full_file_system(options, checks):
    case = "full file system"
    if os.geteuid() != 0:
        checks.skip(case, "mounting a tmpfs needs root")
        return
    with tempfile.TemporaryDirectory(prefix="mkkonv-tmpfs-") as mount_point:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mount_point],
                                 capture_output=True)
        if mounted.returncode != 0:
            checks.skip(case, "mount refused: " + mounted.stderr.decode(errors="replace").strip())
            return
        try:
            tool_run.prefix(mount_point)
            # Fill every byte the file system has; creating a file still works.
            with open(os.path.join(mount_point, "filler"), "wb", buffering=0) as filler:
                try:
                    while True:
                        filler.write(b"\0" * 4096)
                except OSError:
                    pass
            r = tool_run.run(options.binary, ARGS, prefix_in=mount_point)
            lines = tool_run.run(options.binary, ARGS).stdout
            checks.expect(case, r.status == 217 and r.stdout.startswith(lines)
                          and report_pattern(b"Disk Full").match(r.stdout[len(lines):]) is not None
                          and r.konv == b"" and r.stderr == b"",
                          f"status {r.status}, stdout {r.stdout!r}, konv {r.konv!r}")
        finally:
            subprocess.run(["umount", mount_point])


def size_limit(options, checks):
    # The limit lets the first 100 bytes in; the write of the rest fails.
    case = "file-size limit of 100 bytes"
    limit = 100

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    with tempfile.TemporaryDirectory(prefix="mkkonv-fsize-") as scratch:
        lines = tool_run.run(options.binary, ARGS).stdout
        root, konv = tool_run.prefix(scratch)
        env = {k: v for k, v in os.environ.items() if not k.startswith("MKKONV_TEST_")}
        env["WINEPREFIX"] = root
        proc = subprocess.run([options.binary] + ARGS, env=env, capture_output=True,
                              preexec_fn=limited, timeout=tool_run.TIMEOUT)
        with open(konv, "rb") as f:
            content = f.read()
        checks.expect(case, proc.returncode == 217 and proc.stdout.startswith(lines)
                      and report_pattern(b"Disk Full").match(proc.stdout[len(lines):]) is not None
                      and content == LINE[:limit] and proc.stderr == b"",
                      f"status {proc.returncode}, stdout {proc.stdout!r}, konv {content!r}")


def main():
    options = tool_run.arguments()
    checks = Checks("real failures")
    full_file_system(options, checks)
    size_limit(options, checks)
    checks.finish()


if __name__ == "__main__":
    sys.exit(main())
