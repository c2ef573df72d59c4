"""The Linux build does not depend on the compiler's defaults: configured
with the flags of a hardening distribution in CFLAGS and CXXFLAGS (stack
protector, fortified headers), a second build tree compiles everything with
them, its unit tests pass, and it makes the very same tool, test variant and
fault driver as the build without them, so that the black-box suites, which
run only those three, would give the plain build's verdicts there too.

The second tree builds only what that needs, and builds and runs it one
step at a time: this test runs beside the other tests of the suite, some of
which have time limits.

Run by CTest with MKKONV_SOURCE_DIR, MKKONV_TOOLCHAIN_FILE and, of the plain
build, MKKONV_BINARY (the tool), MKKONV_HOOKED_BINARY (its test variant) and
MKKONV_FAULT_DRIVER in the environment."""

import json
import os
import subprocess
import tempfile

import pytest

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
TOOLCHAIN = os.environ["MKKONV_TOOLCHAIN_FILE"]
HARDENING = "-fstack-protector-strong -D_FORTIFY_SOURCE=2"

# The programs the black-box suites run: (target, its path in a build tree,
# the plain build's).
PROGRAMS = [
    ("mkkonv", "bin/mkkonv", os.environ["MKKONV_BINARY"]),
    ("mkkonv_with_test_hooks", "tests/platform/hooks/mkkonv-with-test-hooks",
     os.environ["MKKONV_HOOKED_BINARY"]),
    ("fault_driver", "tests/hardening/fault_driver", os.environ["MKKONV_FAULT_DRIVER"]),
]
# The unit tests and their programs (the exhaustive conversion, labelled
# long, is left out).
UNIT_TESTS = r"^(platform|runtime|convert)\."
UNIT_TEST_PROGRAMS = ["platform_tests", "runtime_tests", "convert_tests"]


@pytest.fixture(scope="module")
def hardened_tree():
    with tempfile.TemporaryDirectory(prefix="mkkonv-hardened-") as tree:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("MKKONV_") and k not in ("MAKEFLAGS", "MFLAGS")}
        env.update(CFLAGS=HARDENING, CXXFLAGS=HARDENING)
        log = os.path.join(tree, "build.log")
        targets = [target for target, _, _ in PROGRAMS] + UNIT_TEST_PROGRAMS
        with open(log, "w") as out:
            for step in (["cmake", "-S", SOURCE, "-B", tree, "-DCMAKE_TOOLCHAIN_FILE=" + TOOLCHAIN,
                          "-DCMAKE_BUILD_TYPE=Release", "-DMKKONV_LINUX_FREESTANDING=ON",
                          "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                         ["cmake", "--build", tree, "--parallel", "1", "--target", *targets]):
                done = subprocess.run(step, env=env, stdout=out, stderr=subprocess.STDOUT)
                if done.returncode != 0:
                    with open(log) as f:
                        pytest.fail(f"{' '.join(step)} failed:\n{f.read()[-4000:]}")
        yield tree, env


def test_the_flags_reached_every_compilation(hardened_tree):
    tree, _ = hardened_tree
    with open(os.path.join(tree, "compile_commands.json")) as f:
        commands = json.load(f)
    assert commands
    without = [entry["file"] for entry in commands if HARDENING not in entry["command"]]
    assert not without, without[:5]


def test_its_unit_tests_pass(hardened_tree):
    tree, env = hardened_tree
    done = subprocess.run(["ctest", "--test-dir", tree, "-R", UNIT_TESTS, "-LE", "long",
                           "--parallel", "1", "--no-tests=error", "--output-on-failure"],
                          env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout[-4000:]


@pytest.mark.parametrize("target, path, plain", PROGRAMS, ids=[p[0] for p in PROGRAMS])
def test_the_programs_are_the_plain_builds(hardened_tree, target, path, plain):
    tree, _ = hardened_tree
    with open(os.path.join(tree, path), "rb") as f:
        hardened = f.read()
    with open(plain, "rb") as f:
        assert hardened == f.read(), f"{target} differs from the plain build's"
