"""Packages made from fresh clones of this source, as a packager makes them:
one clone with the packaging preset's workflow (`cmake --workflow --preset
linux-package`, or win32-package), another in a folder of another name and
length, configured with the tests (`cmake --preset linux`) and packaged by
the command the README gives (`cd build/linux && cpack -G DEB`), in another
time zone. Neither builds a test: each tree holds objects of src/ only and
no program but the tool. Both make the same packages, byte for byte, and
every entry of them carries the date of the clone's commit. Without .git,
as in an unpacked copy, the entries carry the date of the changelog's
latest entry."""

import os
import shutil
import subprocess
import threading
import types

import pytest

from package_dates import deb_entry_dates, expected_date, zip_entry_dates, zip_time

COMMIT_DATE = 1700000000  # 2023-11-14 22:13:20 UTC, not the changelog's date

# What each build packages: the generator, the packages' suffix, the tool in bin/.
KINDS = {"linux": types.SimpleNamespace(generator="DEB", suffix=".deb", tool="mkkonv"),
         "win32": types.SimpleNamespace(generator="ZIP", suffix=".zip", tool="mkkonv.exe")}


def clone(source, folder):
    """A copy of the source tree, without its build trees, committed as the
    one commit of a new repository, dated COMMIT_DATE."""
    shutil.copytree(source, folder, ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))
    date = f"@{COMMIT_DATE} +0000"
    environment = dict(os.environ, GIT_AUTHOR_DATE=date, GIT_COMMITTER_DATE=date)
    for command in (["init", "-q"], ["add", "-A"],
                    ["-c", "user.name=packager", "-c", "user.email=packager@example.org",
                     "commit", "-q", "-m", "clone"]):
        subprocess.run(["git", "-C", str(folder), *command], env=environment, check=True,
                       capture_output=True)
    return folder


def run_steps(steps, log):
    """Runs (command, folder, time zone) in order; appends a line for each
    failure to `log`."""
    for command, folder, zone in steps:
        result = subprocess.run(command, cwd=folder, env=dict(os.environ, TZ=zone),
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            log.append(f"{' '.join(command)} in {folder}: status {result.returncode}\n"
                       f"{result.stdout}{result.stderr}")
            return


def packages(folder, suffix):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir())
            if path.name.endswith(suffix)}


def built(tree):
    """What a build made in `tree`: the folders of its objects, relative to
    the tree, and the programs in bin/."""
    objects = {path.relative_to(tree).parts[0]
               for path in tree.rglob("*") if path.suffix in (".o", ".obj")}
    programs = sorted(path.name for path in (tree / "bin").iterdir())
    return objects, programs


def entry_dates(package):
    if package.suffix == ".deb":
        return set(deb_entry_dates(package).values())
    return set(zip_entry_dates(package).values())


def dated(date, suffix):
    return {date} if suffix == ".deb" else {(date, zip_time(date))}


@pytest.fixture(scope="module")
def kind(options):
    return KINDS[options.target_os]


@pytest.fixture(scope="module")
def clones(kind, options, tmp_path_factory):
    """The two clones, packaged: (preset tree, tree with the tests)."""
    target = options.target_os
    scratch = tmp_path_factory.mktemp("clones")
    first = clone(options.source_dir, scratch / "one")
    second = clone(options.source_dir, scratch / "a-second-clone-in-a-longer-folder")
    tested = second / "build" / target
    failures = []
    runs = [
        [(["cmake", "--workflow", "--preset", f"{target}-package"], first, "UTC0")],
        [(["cmake", "--preset", target], second, "JST-9"),
         (["cpack", "-G", kind.generator], tested, "JST-9")],
    ]
    threads = [threading.Thread(target=run_steps, args=(steps, failures)) for steps in runs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    return first / "build" / f"{target}-package", tested


def test_both_make_the_same_packages(clones, kind):
    preset, tested = (packages(tree, kind.suffix) for tree in clones)
    assert sorted(preset) == sorted(tested) and len(preset) >= 1
    assert [name for name in preset if preset[name] != tested[name]] == []


def test_neither_builds_a_test(clones, kind):
    preset, tested = clones
    # The tree with the tests has them configured, and built none of them.
    assert (tested / "tests" / "CTestTestfile.cmake").is_file()
    assert not (preset / "tests").exists()
    for tree in clones:
        assert built(tree) == ({"src"}, [kind.tool])


def test_entries_carry_the_commit_date(clones, kind):
    made = [package for tree in clones for package in tree.glob("*" + kind.suffix)]
    assert made
    for package in made:
        assert entry_dates(package) == dated(COMMIT_DATE, kind.suffix), package.name


def test_outside_a_checkout_entries_carry_the_changelog_date(clones, kind):
    _, tested = clones
    source = tested.parent.parent
    shutil.rmtree(source / ".git")
    changelog_date = expected_date(source)
    assert changelog_date != COMMIT_DATE
    subprocess.run(["cpack", "-G", kind.generator], cwd=tested, check=True,
                   capture_output=True, timeout=300)
    made = list(tested.glob("*" + kind.suffix))
    assert made
    for package in made:
        assert entry_dates(package) == dated(changelog_date, kind.suffix), package.name
