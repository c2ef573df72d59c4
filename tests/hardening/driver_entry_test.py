"""The driver behind the tool's own start-up. `fault_driver stack`: start-up
enters it on the stack that compiled code expects, so that a local aligned
to 16 bytes lies at a multiple of 16, in the builds without and with the C
library (sanitizers) alike. `fault_driver program`: entry 0 of the argument
list is a full path of the program's file, however it was started: the
path exec was given, as it was given, when it is absolute (a detour and a
symbolic link included); joined to the working directory when it is
relative; the file's resolved path for a start by a descriptor (fexecve),
where exec is given no path of the file."""

import contextlib
import os
import sys

import pytest


def test_the_driver_gets_an_aligned_stack(runner, driver):
    r = runner.run(program=driver, args=["stack"])
    assert (r.status, r.stdout, r.stderr) == (0, b"aligned local at 16n + 0\r\n", b"")


def _link_in_scratch(driver, folders):
    def around(drive_c, scratch):
        os.symlink(driver, os.path.join(scratch, "link"))
        folders.append(scratch)
        return contextlib.nullcontext()
    return around


# Starts the program from the descriptor of its file, with the same
# arguments.
_BY_DESCRIPTOR = ("import os, sys; "
                  "os.execve(os.open(sys.argv[1], os.O_RDONLY), sys.argv[1:], os.environ)")


@pytest.mark.only_on("linux", reason="the paths that exec takes are Linux's")
@pytest.mark.parametrize("started_by", ["plain", "link", "relative link", "detour", "descriptor"])
def test_entry_0_is_the_programs_file(runner, driver, tmp_path, started_by):
    link = str(tmp_path / "link")
    os.symlink(driver, link)
    detour = os.path.join(os.path.dirname(driver), ".", os.path.basename(driver))
    folders = []  # the scratch folder that the relative start runs in
    start, expected = {
        "plain": (dict(program=driver), lambda: driver),
        "link": (dict(program=link), lambda: link),
        "relative link": (dict(program=driver, around=_link_in_scratch(driver, folders),
                               wrap_argv=lambda argv: [b"./link"] + argv[1:]),
                          lambda: os.path.join(os.path.realpath(folders[0]), "link")),
        "detour": (dict(program=detour), lambda: detour),
        "descriptor": (dict(program=link,
                            wrap_argv=lambda argv: [sys.executable, "-c", _BY_DESCRIPTOR] + argv),
                       lambda: os.path.realpath(driver)),
    }[started_by]
    r = runner.run(args=["program"], **start)
    assert (r.status, r.stdout, r.stderr) == (0, expected().encode() + b"\r\n", b"")
