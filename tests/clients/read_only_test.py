"""A read-only konv.bat, as an unprivileged user.

As root, both Linux and Wine write over a file without write permission, so
these rows run the tool as the user nobody (through setpriv, or runuser),
in a folder of that user's own: c:\\dokwan and konv.bat belong to that
user, and konv.bat is read-only by having no write permission, which is
also how Wine shows the read-only attribute. A writable konv.bat first
shows that the user can run the tool and replace the file; the read-only
one must then give "Access denied" (code 5) after both report lines, exit
status 217, and stay untouched.

The Windows build runs under Wine in a prefix of the user's own, made for
this test from the shared prefix: Wine refuses a prefix that belongs to
someone else.

Skipped, with the reason, where rights cannot be dropped.
"""

import contextlib
import os
import shutil
import tempfile

import pytest

from expected import START_UP, SUFFIX, batch_line, conversion_output, expect_functions, report
from tool import UNCHANGED, Case, LinuxRunner, run_case
from unprivileged import Skip, chown_tree, copy_program, dropping_command, stop_wine_server, wine_as_user

OLD = b"old content\r\n"
ARGS = [b"210" + SUFFIX, b"297" + SUFFIX]
LINES = conversion_output(b"210", b"297", 595, 842)

# (case, konv.bat read-only)
CASES = [
    (Case("writable konv.bat, unprivileged", args=ARGS, before=OLD, stdout=LINES,
          status=0, konv=batch_line(595, 842)), False),
    (Case("read-only konv.bat, unprivileged", args=ARGS, before=OLD,
          stdout=LINES + report(b"Access denied", 2), status=217,
          konv=UNCHANGED,
          then=expect_functions("WriteBatchFile", "WriteBatchFile", "RunConversion",
                                START_UP)), True),
]


@pytest.fixture(scope="module")
def unprivileged(runner):
    """(runner, command prefix, environment, uid, gid) for runs as USER."""
    try:
        prefix, uid, gid = dropping_command()
    except Skip as reason:
        pytest.skip(str(reason))
    base = tempfile.mkdtemp(prefix="mkkonv-unprivileged-")
    extra_env = {}
    try:
        os.chmod(base, 0o755)
        if runner.target == "win32":
            own, extra_env = wine_as_user(runner, base, uid, gid)
        else:
            own = LinuxRunner(copy_program(runner.binary, base))
        yield own, prefix, extra_env, uid, gid
    finally:
        if runner.target == "win32" and extra_env:
            stop_wine_server(prefix, extra_env)
        shutil.rmtree(base, ignore_errors=True)


@pytest.mark.parametrize("case, read_only", CASES, ids=[case.name for case, _ in CASES])
def test_case(unprivileged, case, read_only):
    runner, prefix, extra_env, uid, gid = unprivileged

    @contextlib.contextmanager
    def as_user(drive_c, scratch):
        for folder in (scratch, os.path.dirname(drive_c), drive_c):
            if os.path.isdir(folder):
                os.chmod(folder, 0o755)
        dokwan = os.path.join(drive_c, "dokwan")
        chown_tree(dokwan, uid, gid)
        os.chmod(os.path.join(dokwan, "konv.bat"), 0o444 if read_only else 0o644)
        yield

    problems = run_case(runner, case, around=as_user, wrap_argv=lambda argv: prefix + argv,
                        env=extra_env)
    assert not problems, "\n".join(problems)
