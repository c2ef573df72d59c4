"""scripts/setup against stand-ins for the commands it calls, on a PATH of
its own: what it changes, as whom and in which order, for a machine with
everything, a user who may not install, a clang of another version and a
machine without clang. Each stand-in that can change the machine writes
the user it runs as (0 through sudo) and its arguments to a log."""

import dataclasses
import shutil
import subprocess

import pytest

# The stand-ins: `id -u`, sudo (which runs the command as user 0), dpkg,
# dpkg-query (every package it is asked for is installed unless the case
# names it missing), apt-get and clang.
STAND_INS = {
    "id": 'echo "$STUB_UID"',
    "sudo": 'STUB_UID=0 exec "$@"',
    "dpkg": """case $1 in
  --print-foreign-architectures) [ -z "$STUB_FOREIGN" ] || echo "$STUB_FOREIGN" ;;
  --print-architecture) echo amd64 ;;
  *) echo "$STUB_UID dpkg $*" >> "$STUB_LOG" ;;
esac""",
    "dpkg-query": """shift 2
for package; do
  case " $STUB_MISSING " in *" $package "*) continue ;; esac
  case $package in
    *:*) echo "ii  ${package%%:*} ${package#*:}" ;;
    *) echo "ii  $package amd64" ;;
  esac
done""",
    "apt-get": 'echo "$STUB_UID apt-get $*" >> "$STUB_LOG"',
    "clang": 'echo "$STUB_CLANG"',
}


@dataclasses.dataclass
class Case:
    name: str
    uid: int
    stand_ins: tuple           # of the optional ones: sudo, clang
    clang: str = ""            # what clang -dumpversion prints
    foreign: str = "i386"      # dpkg's foreign architectures
    missing: str = ""          # the packages that are not installed
    status: int = 0
    log: tuple = ()
    said: str = ""             # what standard error holds


CASES = [
    Case("everything_installed", 1000, ("clang",), clang="14.0.6"),
    Case("user_without_sudo_changes_nothing", 1000, ("clang",), clang="14.0.6",
         foreign="", missing="wine32:i386", status=1,
         said="setup: missing the architecture i386 and wine32:i386; "
              "run as root or install sudo\n"),
    Case("run_time_of_the_installed_clang", 0, ("clang",), clang="16.0.6",
         missing="libclang-rt-16-dev",
         log=("0 apt-get update -qq", "0 apt-get install -y -qq libclang-rt-16-dev"),
         said="setup: installing libclang-rt-16-dev\n"),
    Case("without_clang_the_default_pair_through_sudo", 1000, ("sudo",), foreign="",
         missing="wine32:i386 clang libclang-rt-dev",
         log=("0 dpkg --add-architecture i386", "0 apt-get update -qq",
              "0 apt-get install -y -qq wine32:i386 clang libclang-rt-dev"),
         said="setup: installing wine32:i386 clang libclang-rt-dev\n"),
]


@pytest.mark.parametrize("case", CASES, ids=lambda case: case.name)
def test_setup(case, options, tmp_path):
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, body in STAND_INS.items():
        if name in ("sudo", "clang") and name not in case.stand_ins:
            continue
        path = bin_dir / name
        path.write_text(f"#!/bin/sh\n{body}\n")
        path.chmod(0o755)
    (bin_dir / "grep").symlink_to(shutil.which("grep"))
    log = tmp_path / "log"
    log.touch()
    environment = {"PATH": str(bin_dir), "STUB_LOG": str(log), "STUB_UID": str(case.uid),
                   "STUB_CLANG": case.clang, "STUB_FOREIGN": case.foreign,
                   "STUB_MISSING": case.missing}
    result = subprocess.run(["/bin/bash", str(options.source_dir / "scripts/setup")],
                            capture_output=True, text=True, env=environment, timeout=60)
    assert (result.returncode, result.stdout, result.stderr) == (case.status, "", case.said)
    assert tuple(log.read_text().splitlines()) == case.log
