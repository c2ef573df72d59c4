"""The Debian package installed by dpkg into a scratch root, as root: dpkg
accepts it, apt would install it here, man finds its page, the installed
tool converts A4, and removing the package leaves nothing behind."""

import os
import subprocess

import pytest

import a4_run

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="dpkg --root installs as root only")


def dpkg(root, *arguments):
    return subprocess.run(["dpkg", f"--root={root}", *arguments], capture_output=True,
                          text=True, timeout=120)


@pytest.fixture
def root(tmp_path, options):
    """A scratch root with an empty dpkg database that takes i386
    packages, and the package installed into it."""
    database = tmp_path / "var/lib/dpkg"
    for folder in ("info", "updates", "triggers"):
        (database / folder).mkdir(parents=True)
    (database / "status").touch()
    assert dpkg(tmp_path, "--add-architecture", "i386").returncode == 0
    installed = dpkg(tmp_path, "--install", str(options.package))
    assert installed.returncode == 0, installed.stderr
    return tmp_path


def test_installed_files(root):
    listed = dpkg(root, "--listfiles", "mkkonv").stdout.split()
    for path in ("/usr/bin/mkkonv", "/usr/share/man/man1/mkkonv.1.gz",
                 "/usr/share/doc/mkkonv/README.md", "/usr/share/doc/mkkonv/copyright"):
        assert path in listed
        assert (root / path[1:]).is_file()
    status = dpkg(root, "--status", "mkkonv").stdout
    assert "Status: install ok installed" in status.splitlines()


def test_installed_tool_converts_a4(root, drive_c):
    a4_run.check(*a4_run.run_linux(root / "usr/bin/mkkonv", drive_c))


def test_man_shows_the_page(root):
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANPAGER="cat", MANWIDTH="80")
    shown = subprocess.run(["man", "--warnings", "-M", str(root / "usr/share/man"),
                            "mkkonv"], capture_output=True, text=True, env=environment,
                           timeout=60)
    assert (shown.returncode, shown.stderr) == (0, "")
    lines = shown.stdout.splitlines()
    assert lines[0].split() == ["MKKONV(1)", "User", "Commands", "MKKONV(1)"]
    assert "EXIT STATUS" in lines


def test_removal_leaves_nothing(root):
    removed = dpkg(root, "--purge", "mkkonv")
    assert removed.returncode == 0, removed.stderr
    assert not (root / "usr").exists()


def test_apt_would_install_it_with_nothing_else(options):
    simulated = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends",
                                str(options.package)], capture_output=True, text=True,
                               timeout=120)
    assert simulated.returncode == 0, simulated.stderr
    installs = [line for line in simulated.stdout.splitlines() if line.startswith("Inst ")]
    assert installs == [f"Inst mkkonv:i386 ({options.package_version} local-deb [i386])"]
