"""The driver behind the tool's own start-up. `fault_driver stack`: start-up
enters it on the stack that compiled code expects, so that a local aligned
to 16 bytes lies at a multiple of 16, in the builds without and with the C
library (sanitizers) alike. `fault_driver program`: entry 0 of the argument
list is the program's path, the one it was started by when that is absolute
and plain (a link keeps its own name, as Windows keeps the name a program
was loaded by), otherwise the path of its file."""

import contextlib
import os

import pytest


def test_the_driver_gets_an_aligned_stack(runner, driver):
    r = runner.run(program=driver, args=["stack"])
    assert (r.status, r.stdout, r.stderr) == (0, b"aligned local at 16n + 0\r\n", b"")


def _link_in_scratch(driver):
    def around(drive_c, scratch):
        os.symlink(driver, os.path.join(scratch, "link"))
        return contextlib.nullcontext()
    return around


@pytest.mark.only_on("linux", reason="the paths that exec takes are Linux's")
@pytest.mark.parametrize("started_by", ["plain", "link", "relative", "detour"])
@pytest.mark.parametrize("extra_variables", [0, 1], ids=["environment", "one variable more"])
def test_entry_0_is_the_programs_path(runner, driver, tmp_path, started_by, extra_variables):
    # Start-up finds what exec says of the program behind the environment,
    # whatever the number of its variables, odd or even.
    real = os.path.realpath(driver).encode()
    link = str(tmp_path / "link")
    os.symlink(driver, link)
    start = {
        "plain": dict(program=driver, expected=driver.encode()),
        "link": dict(program=link, expected=link.encode()),
        "relative": dict(program=driver, expected=real, around=_link_in_scratch(driver),
                         wrap_argv=lambda argv: [b"./link"] + argv[1:]),
        "detour": dict(program=os.path.join(os.path.dirname(driver), ".", os.path.basename(driver)),
                       expected=real),
    }[started_by]
    expected = start.pop("expected")
    env = {f"DRIVER_ENTRY_EXTRA_{i}": "1" for i in range(extra_variables)}
    r = runner.run(args=["program"], env=env, **start)
    assert (r.status, r.stdout, r.stderr) == (0, expected + b"\r\n", b"")
