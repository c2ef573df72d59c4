"""The Debian package of this machine's architecture installed by apt-get
into a scratch root whose dpkg database has no foreign architecture, as
root: apt installs it and nothing else, man finds its page, the installed
tool converts A4, and removing the package leaves nothing behind. On amd64
the i386 package is refused there, which is why the amd64 one exists.

The scratch root stands in for a minimal Debian (a debootstrap chroot would
need the network and minutes): apt and dpkg take their database, their
architectures and their files from it, and the installed tool runs on this
machine's kernel, as it would in the chroot."""

import os
import subprocess

import pytest

import a4_run
from package_names import DEB_ARCHITECTURES, deb_path

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="dpkg --root installs as root only")

NATIVE = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                        check=True).stdout.strip()
native_only = pytest.mark.skipif(NATIVE not in DEB_ARCHITECTURES,
                                 reason=f"no package for {NATIVE}")


def dpkg(root, *arguments):
    return subprocess.run(["dpkg", f"--root={root}", *arguments], capture_output=True,
                          text=True, timeout=120)


def apt_get(root, *arguments):
    """apt-get on the scratch root alone: its database, its configuration,
    its cache, and dpkg run on it."""
    settings = {"Dir": root, "Dir::State::status": root / "var/lib/dpkg/status",
                "Dir::Etc": root / "etc/apt", "DPkg::Options::": f"--root={root}",
                "APT::Sandbox::User": "root"}
    switches = [f"-o{name}={value}" for name, value in settings.items()]
    environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return subprocess.run(["apt-get", *switches, "--yes", *arguments], capture_output=True,
                          text=True, env=environment, timeout=300)


@pytest.fixture
def scratch(tmp_path):
    """An empty Debian root: a dpkg database with nothing installed and no
    foreign architecture, and the folders apt writes to."""
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers",
                   "var/lib/apt/lists/partial", "var/cache/apt/archives/partial",
                   "var/log/apt", "etc/apt/apt.conf.d", "etc/apt/preferences.d",
                   "etc/apt/sources.list.d"):
        (tmp_path / folder).mkdir(parents=True)
    (tmp_path / "var/lib/dpkg/status").touch()
    (tmp_path / "etc/apt/sources.list").touch()
    foreign = dpkg(tmp_path, "--print-foreign-architectures")
    assert (foreign.returncode, foreign.stdout) == (0, "")
    return tmp_path


@pytest.fixture
def root(scratch, options):
    """The scratch root with the package of this machine's architecture
    installed by apt-get."""
    installed = apt_get(scratch, "install", str(deb_path(options, NATIVE)))
    assert installed.returncode == 0, installed.stdout + installed.stderr
    return scratch


@native_only
def test_apt_installs_the_package_and_nothing_else(scratch, options):
    simulated = apt_get(scratch, "install", "--simulate", str(deb_path(options, NATIVE)))
    assert simulated.returncode == 0, simulated.stderr
    installs = [line for line in simulated.stdout.splitlines() if line.startswith("Inst ")]
    assert installs == [f"Inst mkkonv ({options.package_version} local-deb [{NATIVE}])"]


@native_only
def test_installed_files(root):
    listed = dpkg(root, "--listfiles", "mkkonv").stdout.split()
    for path in ("/usr/bin/mkkonv", "/usr/share/man/man1/mkkonv.1.gz",
                 "/usr/share/doc/mkkonv/README.Debian", "/usr/share/doc/mkkonv/copyright"):
        assert path in listed
        assert (root / path[1:]).is_file()
    status = dpkg(root, "--status", "mkkonv").stdout.splitlines()
    assert "Status: install ok installed" in status
    assert f"Architecture: {NATIVE}" in status


@native_only
def test_installed_tool_converts_a4(root, drive_c):
    a4_run.check(*a4_run.run_linux(root / "usr/bin/mkkonv", drive_c))


@native_only
def test_man_shows_the_page(root):
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANPAGER="cat", MANWIDTH="80")
    shown = subprocess.run(["man", "--warnings", "-M", str(root / "usr/share/man"),
                            "mkkonv"], capture_output=True, text=True, env=environment,
                           timeout=60)
    assert (shown.returncode, shown.stderr) == (0, "")
    lines = shown.stdout.splitlines()
    assert lines[0].split() == ["MKKONV(1)", "User", "Commands", "MKKONV(1)"]
    assert "EXIT STATUS" in lines


@native_only
def test_removal_leaves_nothing(root):
    removed = apt_get(root, "purge", "mkkonv")
    assert removed.returncode == 0, removed.stdout + removed.stderr
    assert not (root / "usr").exists()


@pytest.mark.skipif(NATIVE != "amd64", reason="the i386 package is foreign on amd64 only")
def test_i386_package_is_refused_without_the_foreign_architecture(scratch, options):
    refused = apt_get(scratch, "install", str(deb_path(options, "i386")))
    assert refused.returncode != 0
    # dpkg's message reaches apt's standard output.
    said = refused.stdout + refused.stderr
    assert "package architecture (i386) does not match system (amd64)" in said
    assert not (scratch / "usr/bin/mkkonv").exists()
