"""The mutation sampler's own logic (scripts/mutants), without a build of
the project: the function that each mutant's line lies in, which the
report groups the survivors by; the stages of a file, learnt from the
compile commands of the build trees; the verdicts of the compile-and-
compare pass, on a tiny tree compiled on the spot; and the tally of a run.

Run by CTest with MKKONV_SAMPLER (the script) in the environment."""

import importlib.machinery
import importlib.util
import json
import os
import shlex
import types

import pytest

_loader = importlib.machinery.SourceFileLoader("mutants", os.environ["MKKONV_SAMPLER"])
_spec = importlib.util.spec_from_loader("mutants", _loader)
mutants = importlib.util.module_from_spec(_spec)
_loader.exec_module(mutants)

# The build's own compiler; any that takes -M and -c would do.
COMPILER = "gcc"

# Each marked line holds one constant, whose mutants must name the function
# given after the mark (or none); the comment, the preprocessor line and the
# string hold numbers too, which must give no mutant at all.
HOLDERS = r'''// 10 in a comment, and a < b
#include "x.h"
#define TWELVE 12
namespace {
constexpr int Limit = 8;  // -> (outside any function)
int Twice(int x) { return x * 2; }  // -> Twice
__attribute__((noinline)) char* NewChunk(unsigned size) {
    if (size > 16) return nullptr;  // -> NewChunk
    return Pool + size;
}
}  // namespace
extern "C" {
int Plain(int a) {
    return a == 1 ? 13 : 0;  // -> Plain
}
}
extern "C" [[noreturn]] __attribute__((noinline)) void StartUp() {
    Count = 2;  // -> StartUp
    for (;;) {
        Count = 3;  // -> StartUp
    }
}
extern "C" __attribute__((naked, noinline)) void EnterDriver([[maybe_unused]] void (*driver)()) {
    Count = 4;  // -> EnterDriver
}
struct Channel {
    int size() const { return used + 5; }  // -> size
};
int Channel::Free() const {
    auto room = [&](int n) { return n - 6; };  // -> Channel::Free
    return room(7);  // -> Channel::Free
}
bool operator==(const Channel& a, const Channel& b) { return a.size() == b.size() + 14; }  // -> operator==
const int Table[] = {
    9,  // -> (outside any function)
};
const char* Text = "15";
'''


def test_each_mutant_names_the_function_that_holds_its_line():
    found = mutants.file_mutants("src/holders.cpp", HOLDERS)
    lines = HOLDERS.split("\n")
    expected = {number: line.split("// -> ")[1] for number, line in enumerate(lines, 1) if "// -> " in line}
    named = {}
    for mutant in found:
        if mutant.kind == "constant":
            named.setdefault(mutant.line, set()).add(mutant.function)
    assert named == {line: {function} for line, function in expected.items()}


def test_statements_of_every_function_body_may_be_dropped():
    dropped = {m.line for m in mutants.file_mutants("src/holders.cpp", HOLDERS) if m.kind == "drop"}
    lines = HOLDERS.split("\n")
    assert {lines[n - 1].strip().split("  //")[0] for n in dropped} == {
        "if (size > 16) return nullptr;", "return Pool + size;", "return a == 1 ? 13 : 0;",
        "Count = 2;", "Count = 3;", "Count = 4;", "return room(7);"}


# ---------------------------------------------------------------- a tiny tree

SOURCES = {
    # The tool's file: a comparison, a constant that no code keeps, and a
    # declaration that the next line needs.
    "src/f.c": "#include \"h.h\"\n"
               "int f(int x) {\n"
               "    int unused = 7;\n"
               "    if (x < 3) return 1;\n"
               "    int y = x + 2;\n"
               "    return y;\n"
               "}\n",
    # A header that the tool's file includes but only a test calls.
    "src/h.h": "static inline int g(void) { return 5; }\n",
    "src/w.c": "int w(void) { return 1; }\n",
    # A file that no tree compiles.
    "src/uncompiled.c": "int u(void) { return 1; }\n",
    "tests/t.c": "#include \"../src/h.h\"\n"
                 "int t(void) { return g(); }\n",
}
# The objects of each preset's tree: (source, object from the tree's top).
OBJECTS = {
    "linux": [("src/f.c", "src/f.o"), ("tests/t.c", "tests/t.o")],
    "linux-asan": [("src/f.c", "src/f.o")],
    "win32": [("src/w.c", "src/w.o")],
}


@pytest.fixture
def worker(tmp_path):
    """A worker whose copy holds SOURCES and a build tree per preset with
    the compile commands of OBJECTS, one in each form a generator writes:
    a command line, and a list of arguments."""
    copy = tmp_path / "w0"
    for path, text in SOURCES.items():
        (copy / path).parent.mkdir(parents=True, exist_ok=True)
        (copy / path).write_text(text)
    for preset in mutants.PRESETS:
        tree = copy / "build" / preset
        tree.mkdir(parents=True)
        entries = []
        for k, (source, output) in enumerate(OBJECTS.get(preset, [])):
            arguments = [COMPILER, "-O2", "-MD", "-MT", output, "-MF", output + ".d",
                         "-o", output, "-c", str(copy / source)]
            entry = {"directory": str(tree), "file": str(copy / source)}
            if k % 2:
                entry["arguments"] = arguments
            else:
                entry["command"] = shlex.join(arguments)
            entries.append(entry)
            (tree / output).parent.mkdir(parents=True, exist_ok=True)
        (tree / "compile_commands.json").write_text(json.dumps(entries))
    options = types.SimpleNamespace(work_dir=str(tmp_path), build_jobs=2)
    worker = mutants.Worker(0, options)
    worker.coverage = mutants.coverage_of(worker.dir, 2)
    return worker


def test_stages_are_those_whose_trees_compile_the_file(worker):
    stages = {path: [stage.name for stage in worker.stages_for(path)] for path in SOURCES}
    assert stages == {
        "src/f.c": ["linux", "linux-asan", "linux-long"],
        "src/h.h": ["linux", "linux-asan", "linux-long"],
        "src/w.c": ["win32"],
        "src/uncompiled.c": [],
        "tests/t.c": ["linux", "linux-long"],
    }
    # The compiler was asked without the commands' dependency files, which
    # belong to the build.
    assert not [name for _, _, names in os.walk(worker.dir) for name in names if name.endswith(".d")]


def mutant(path, line, new):
    old = SOURCES[path].split("\n")[line - 1]
    return mutants.Mutant(path, line, "constant", old, new)


def test_compare_verdicts(worker):
    cases = [
        (mutant("src/f.c", 4, "    if (x <= 3) return 1;"), ("distinct", None)),
        # The same program as the one above.
        (mutant("src/f.c", 4, "    if (x < 4) return 1;"), ("twin", 1)),
        (mutant("src/f.c", 3, "    int unused = 8;"), ("equivalent", None)),
        # y undeclared.
        (mutant("src/f.c", 5, ""), ("unbuilt", None)),
        # The tool's objects stay the original's; a test's object tells it.
        (mutant("src/h.h", 1, "static inline int g(void) { return 6; }"), ("distinct", None)),
        (mutant("src/h.h", 1, "static inline int g(void) { return (5); }"), ("equivalent", None)),
        (mutant("src/uncompiled.c", 1, "int u(void) { return 2; }"), ("error", None)),
    ]
    for number, (m, _) in enumerate(cases, 1):
        m.id = number
    found = mutants.compare_pass(worker, mutants.Queue([m for m, _ in cases]), lambda *_: None)
    assert found == {m.id: verdict for m, verdict in cases}
    for path, text in SOURCES.items():
        with open(os.path.join(worker.dir, path)) as f:
            assert f.read() == text, f"{path} is left mutated"


def test_a_run_is_tallied_once_for_each_program():
    def made(number, path, function, line):
        m = mutants.Mutant(path, line, "constant", "old", "new", function)
        m.id = number
        return m

    a, b = "src/a.cpp", "src/b.cpp"
    run = [made(1, a, "F", 10), made(2, a, "G", 20), made(3, a, "F", 5), made(4, b, None, 3),
           made(5, b, "H", 9), made(6, b, "H", 8), made(7, a, "F", 12), made(8, b, "H", 1)]
    results = {1: ("survived", None), 2: ("survived", None), 3: ("killed", None),
               4: ("survived", None), 5: ("twin", 1), 6: ("twin", 3), 7: ("equivalent", None),
               8: ("unbuilt", None)}
    mutants.settle_twins(results)
    counts = mutants.tally(run, results)
    assert {name: sorted(m.id for m in group) for name, group in counts.items()} == {
        "equivalent": [7], "twins": [5, 6], "unbuilt": [8], "no result": [],
        "distinct": [1, 2, 3, 4], "killed": [3], "survived": [1, 2, 4], "survivors": [1, 2, 4, 5]}
    grouped = [(path, [(function, [m.id for m in group]) for function, group in functions])
               for path, functions in mutants.by_file_and_function(counts["survivors"])]
    assert grouped == [(a, [("F", [1]), ("G", [2])]),
                       (b, [(mutants.OUTSIDE, [4]), ("H", [5])])]


# What ctest prints of a run with a skipped test before the one that fails,
# and of one where the run stopped before any result line named a failure.
SKIP_THEN_FAIL = """\
  4/167 Test   #5: platform.A.Skips .......................***Skipped   0.01 sec
 90/167 Test  #89: runtime.B.Passes .......................   Passed    0.01 sec
 91/167 Test  #90: runtime.C.Fails ........................***Failed    0.05 sec
 92/167 Test  #91: runtime.D.Fails ........................***Failed    0.05 sec

The following tests did not run:
\t  5 - platform.A.Skips (Skipped)

The following tests FAILED:
\t 90 - runtime.C.Fails (Failed)
\t 91 - runtime.D.Fails (Failed)
"""
SUMMARY_ONLY = """\
The following tests did not run:
\t  5 - platform.A.Skips (Skipped)

The following tests FAILED:
\t 91 - runtime.D.Fails (Timeout)
"""


@pytest.mark.parametrize("output, named", [
    (SKIP_THEN_FAIL, "runtime.C.Fails"),
    (SUMMARY_ONLY, "runtime.D.Fails"),
    ("100% tests passed, 0 tests failed out of 3\n", None),
], ids=["skipped first", "summary only", "none failed"])
def test_the_first_failed_test_is_named_and_a_skipped_one_is_not(output, named):
    assert mutants.first_failed_test(output) == named

