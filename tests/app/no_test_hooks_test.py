"""The shipped tool holds no test machinery: no MKKONV_TEST text in the
binary, in what `cmake --install` puts in place, or in the packages CPack
makes; and the Linux tool, run with every hook variable set, converts as if
none were set, where the test variant obeys them.

Run by CTest with MKKONV_BINARY (the tool), MKKONV_BUILD_DIR (its build
tree), MKKONV_TARGET (linux or win32) and, on Linux, MKKONV_HOOKED_BINARY
(mkkonv-with-test-hooks) in the environment."""

import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "blackbox"))

import expected  # noqa: E402  (the black-box suites' builder of expectations)

BINARY = os.environ["MKKONV_BINARY"]
BUILD_DIR = os.environ["MKKONV_BUILD_DIR"]
TARGET = os.environ["MKKONV_TARGET"]
HOOKED = os.environ.get("MKKONV_HOOKED_BINARY")
MARK = b"MKKONV_TEST"

# Values that would each change the run if anything read them.
HOOK_VARIABLES = {
    "MKKONV_TEST_COMMAND_LINE": "mkkonv 100.00000 200.00000",
    "MKKONV_TEST_FAIL_GLOBALALLOC": "1",
    "MKKONV_TEST_CREATEFILE_ERROR": "5",
    "MKKONV_TEST_WRITEFILE_ERROR": "112",
}
CONVERSION_OUTPUT = expected.conversion_output_mm(210, 297)
BATCH_LINE = expected.batch_line_mm(210, 297)


def marked(named_contents):
    """The names whose contents hold MARK."""
    return sorted(name for name, data in named_contents if MARK in data)


def tree_files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                yield os.path.relpath(path, root), f.read()


def package_files(package, scratch):
    """(member name, contents) of every file in a package CPack made."""
    if package.endswith((".tar.gz", ".tgz")):
        with tarfile.open(package) as archive:
            for member in archive.getmembers():
                if member.isfile():
                    yield member.name, archive.extractfile(member).read()
    elif package.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            for name in archive.namelist():
                yield name, archive.read(name)
    elif package.endswith(".deb"):
        unpacked = os.path.join(scratch, os.path.basename(package) + ".d")
        subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
        yield from tree_files(unpacked)
    else:
        raise AssertionError(f"a package of an unknown form: {package}")


def test_binary_holds_no_hook_text():
    with open(BINARY, "rb") as f:
        assert MARK not in f.read()


@pytest.mark.parametrize("strip", [False, True], ids=["installed", "installed stripped"])
def test_installed_files_hold_no_hook_text(strip):
    with tempfile.TemporaryDirectory(prefix="mkkonv-install-") as prefix:
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix]
                       + (["--strip"] if strip else []),
                       check=True, stdout=subprocess.DEVNULL)
        files = list(tree_files(prefix))
        assert any(os.path.basename(BINARY) == os.path.basename(n) for n, _ in files)
        assert marked(files) == []


def test_packages_hold_no_hook_text():
    with tempfile.TemporaryDirectory(prefix="mkkonv-packages-") as scratch:
        subprocess.run(["cpack", "-B", scratch], cwd=BUILD_DIR, check=True,
                       stdout=subprocess.DEVNULL)
        packages = [os.path.join(scratch, n) for n in sorted(os.listdir(scratch))
                    if os.path.isfile(os.path.join(scratch, n))]
        assert packages, "cpack made no package"
        for package in packages:
            files = list(package_files(package, scratch))
            assert any(os.path.basename(BINARY) == os.path.basename(n) for n, _ in files), package
            assert marked(files) == [], package


def run_with_hook_variables(program):
    with tempfile.TemporaryDirectory(prefix="mkkonv-hooks-") as prefix:
        dokwan = os.path.join(prefix, "drive_c", "dokwan")
        os.makedirs(dokwan)
        env = {k: v for k, v in os.environ.items() if not k.startswith("MKKONV_")}
        env.update(HOOK_VARIABLES, WINEPREFIX=prefix)
        done = subprocess.run([program, "210.0000", "297.0000"], env=env, cwd=prefix,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        konv = os.path.join(dokwan, "konv.bat")
        written = open(konv, "rb").read() if os.path.exists(konv) else None
        return done.stdout, done.returncode, written


@pytest.mark.skipif(TARGET != "linux", reason="the hooks only ever existed in the Linux layer")
def test_tool_ignores_the_hook_variables():
    assert run_with_hook_variables(BINARY) == (CONVERSION_OUTPUT, 0, BATCH_LINE)


def code_symbols(program):
    listing = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout
    return {line.split()[2]: line.split()[0] for line in listing.splitlines()
            if len(line.split()) == 3 and line.split()[1] in "tT"}


@pytest.mark.skipif(not HOOKED, reason="the test variant exists in the Linux build only")
def test_variant_keeps_the_tools_code_addresses():
    # The black-box tests compare report addresses of runs of both binaries.
    # With the C library, its _fini follows .text and so the hooks' code.
    tool, variant = code_symbols(BINARY), code_symbols(HOOKED)
    moved = sorted(name for name, address in tool.items()
                   if variant.get(name) != address and name != "_fini")
    assert moved == []


@pytest.mark.skipif(not HOOKED, reason="the test variant exists in the Linux build only")
def test_variant_obeys_the_hook_variables():
    # The same environment reaches the variant's hooks: the variables above
    # are live, so the tool's normal run shows that it reads none of them.
    stdout, status, _ = run_with_hook_variables(HOOKED)
    assert status != 0 and stdout != CONVERSION_OUTPUT
