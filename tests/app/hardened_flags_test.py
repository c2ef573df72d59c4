"""The Linux build does not depend on the compiler's defaults: configured
with the flags of a hardening distribution in CFLAGS and CXXFLAGS (stack
protector, fortified headers), a second build tree compiles everything with
them and makes the very same tool, test variant and fault driver as the
build without them, so that the black-box suites, which run only those
three, give the plain build's verdicts there too. A recipe that lets such a
flag through shows here: without the C library, the fortified calls
(__memcpy_chk and the like) and the stack protector's __stack_chk_fail do
not link, and whatever else a flag changes makes the programs differ.

The second tree builds those three programs and nothing else: what it
would add (the unit tests) never ships. It builds on two jobs, which its
CTest registration reserves (PROCESSORS).

Run by CTest with MKKONV_SOURCE_DIR, MKKONV_TOOLCHAIN_FILE, MKKONV_BUILD_JOBS
and, of the plain build, MKKONV_BINARY (the tool), MKKONV_HOOKED_BINARY (its
test variant) and MKKONV_FAULT_DRIVER in the environment."""

import json
import os
import subprocess
import tempfile

import pytest

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
TOOLCHAIN = os.environ["MKKONV_TOOLCHAIN_FILE"]
BUILD_JOBS = os.environ["MKKONV_BUILD_JOBS"]
HARDENING = "-fstack-protector-strong -D_FORTIFY_SOURCE=2"

# The programs the black-box suites run: (target, its path in a build tree,
# the plain build's).
PROGRAMS = [
    ("mkkonv", "bin/mkkonv", os.environ["MKKONV_BINARY"]),
    ("mkkonv_with_test_hooks", "tests/platform/hooks/mkkonv-with-test-hooks",
     os.environ["MKKONV_HOOKED_BINARY"]),
    ("fault_driver", "tests/hardening/fault_driver", os.environ["MKKONV_FAULT_DRIVER"]),
]


@pytest.fixture(scope="module")
def hardened_tree():
    with tempfile.TemporaryDirectory(prefix="mkkonv-hardened-") as tree:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("MKKONV_") and k not in ("MAKEFLAGS", "MFLAGS")}
        env.update(CFLAGS=HARDENING, CXXFLAGS=HARDENING)
        log = os.path.join(tree, "build.log")
        targets = [target for target, _, _ in PROGRAMS]
        with open(log, "w") as out:
            for step in (["cmake", "-S", SOURCE, "-B", tree, "-DCMAKE_TOOLCHAIN_FILE=" + TOOLCHAIN,
                          "-DCMAKE_BUILD_TYPE=Release", "-DMKKONV_LINUX_FREESTANDING=ON",
                          "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                         ["cmake", "--build", tree, "--parallel", BUILD_JOBS, "--target", *targets]):
                done = subprocess.run(step, env=env, stdout=out, stderr=subprocess.STDOUT)
                if done.returncode != 0:
                    with open(log) as f:
                        pytest.fail(f"{' '.join(step)} failed:\n{f.read()[-4000:]}")
        yield tree


def test_the_flags_reached_every_compilation(hardened_tree):
    with open(os.path.join(hardened_tree, "compile_commands.json")) as f:
        commands = json.load(f)
    assert commands
    without = [entry["file"] for entry in commands if HARDENING not in entry["command"]]
    assert not without, without[:5]


@pytest.mark.parametrize("target, path, plain", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_the_programs_are_the_plain_builds(hardened_tree, target, path, plain):
    with open(os.path.join(hardened_tree, path), "rb") as f:
        hardened = f.read()
    with open(plain, "rb") as f:
        assert hardened == f.read(), f"{target} differs from the plain build's"
