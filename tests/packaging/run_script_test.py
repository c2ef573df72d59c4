"""scripts/run, the README's first command, as a new user runs it: with a
HOME of nothing but an empty folder, it makes the folder dokwan in drive C
of the Wine prefix that WINEPREFIX names, or of ~/.wine when that is unset
or empty, and runs the tool there, passing its output and exit status
through; with neither HOME nor WINEPREFIX it says so and runs nothing.

The script runs from a scratch root whose scripts/ is the source's and
whose build/linux is this build tree, so that it finds the tree configured
and the tool built: its setup and its build of the tool have nothing to do.
For the runs that must run nothing, build/linux is a stand-in tree, and
stand-ins on PATH for the commands that setup and the build call record
every call."""

import dataclasses
import os
import subprocess

import pytest

import a4_run

REFUSAL = ("run: WINEPREFIX and HOME are both unset or empty, so there is no drive C to "
           "prepare; set WINEPREFIX to the Wine prefix whose drive_c holds dokwan\n")

RECORDED = ("cmake", "dpkg", "dpkg-query", "apt-get", "sudo", "id")


@dataclasses.dataclass
class Case:
    name: str
    home: object        # True: an empty folder; "": empty; None: unset
    wineprefix: object  # True: a folder that does not exist yet; "": empty; None: unset
    drive: str = ""     # the prefix that must get the folder, under the scratch folder


CONVERTING = [
    Case("fresh home, no WINEPREFIX", True, None, "home/.wine"),
    Case("fresh home, WINEPREFIX empty", True, "", "home/.wine"),
    Case("WINEPREFIX names a new prefix", True, True, "prefix"),
]

REFUSING = [
    Case("neither HOME nor WINEPREFIX", None, None),
    Case("HOME and WINEPREFIX empty", "", ""),
]


def scratch_root(folder, source, build):
    """folder/scripts: the source's scripts; folder/build/linux: `build`."""
    (folder / "build").mkdir(parents=True)
    (folder / "scripts").symlink_to(source / "scripts")
    (folder / "build/linux").symlink_to(build)
    return folder


def environment(case, folder, path):
    settings = {"PATH": path}
    if case.home is not None:
        settings["HOME"] = str(folder / "home") if case.home is True else case.home
    if case.wineprefix is not None:
        settings["WINEPREFIX"] = str(folder / "prefix") if case.wineprefix is True \
            else case.wineprefix
    return settings


def run_script(root, settings):
    return subprocess.run([str(root / "scripts/run"), *a4_run.ARGS], capture_output=True,
                          env=settings, timeout=120)


@pytest.mark.parametrize("case", CONVERTING, ids=lambda case: case.name)
def test_makes_the_folder_and_converts(case, options, tmp_path):
    root = scratch_root(tmp_path / "root", options.source_dir, options.build_dir)
    (tmp_path / "home").mkdir()
    result = run_script(root, environment(case, tmp_path, os.environ["PATH"]))
    assert (result.stdout, result.stderr.decode(), result.returncode) == \
        (a4_run.STDOUT, "", 0)
    made = sorted(str(path.relative_to(tmp_path)) for path in tmp_path.rglob("konv.bat"))
    assert made == [f"{case.drive}/drive_c/dokwan/konv.bat"]
    assert (tmp_path / made[0]).read_bytes() == a4_run.BATCH_LINE


@pytest.mark.parametrize("case", REFUSING, ids=lambda case: case.name)
def test_refuses_without_home_and_prefix(case, options, tmp_path):
    log = tmp_path / "log"
    log.touch()
    stand_ins = tmp_path / "stand-ins"
    stand_ins.mkdir()
    tree = tmp_path / "tree"
    (tree / "bin").mkdir(parents=True)
    (tree / "CMakeCache.txt").touch()
    for program in [stand_ins / name for name in RECORDED] + [tree / "bin/mkkonv"]:
        program.write_text(f"#!/bin/sh\necho {program.name} \"$@\" >> '{log}'\n")
        program.chmod(0o755)
    root = scratch_root(tmp_path / "root", options.source_dir, tree)
    result = run_script(root, environment(case, tmp_path, f"{stand_ins}:{os.environ['PATH']}"))
    assert (result.stdout, result.stderr.decode(), result.returncode) == (b"", REFUSAL, 1)
    assert log.read_text() == ""
