"""The units of src/ (a source file and the header of the same name) depend
on each other downward only: no unit reaches itself again through the
includes of others or through the symbols its object takes from theirs,
and no folder includes from a folder above it or takes a symbol from one
(src/app over src/convert over src/runtime over src/platform). A call that
has to go upward goes through a hook that start-up installs, which neither
an include nor a symbol shows; a function declared by hand with `extern`
hides from the includes, not from the symbols.

Run by CTest with MKKONV_SOURCE_DIR, MKKONV_BUILD_DIR (the build tree whose
objects of src/ are read) and MKKONV_NM (the nm of its toolchain) in the
environment."""

import functools
import os
import re
import subprocess

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
BUILD = os.environ["MKKONV_BUILD_DIR"]
NM = os.environ["MKKONV_NM"]
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# Bottom first: a folder may include from its own and the ones before it.
FOLDERS = ["platform", "runtime", "convert", "app"]

# The calls that start the program point up by their nature: the C start
# (_start) calls main, and the POSIX layer's main enters the tool, as the
# system's loader does through the image's entry point on Windows.
ENTRY_POINTS = {"main", "ProcessEntry"}


def unit_graph(root):
    """{unit: set of units it includes}, a unit being a path below src/
    without its extension; includes are resolved against src/ and against
    the including file's folder, as the compiler finds them."""
    src = os.path.join(root, "src")
    files = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".c", ".cpp")):
                path = os.path.relpath(os.path.join(folder, name), src)
                files[path] = os.path.splitext(path)[0]
    graph = {unit: set() for unit in files.values()}
    for path, unit in files.items():
        with open(os.path.join(src, path), "rb") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            header = match.group(1).decode()
            for candidate in (os.path.normpath(os.path.join(os.path.dirname(path), header)), header):
                if candidate in files:
                    if files[candidate] != unit:
                        graph[unit].add(files[candidate])
                    break
    return graph


def object_units(source_root, build):
    """{object file: unit} for the objects of src/ in the build tree. CMake
    puts the object of source F of a target declared in src/D/CMakeLists.txt
    at src/D/CMakeFiles/<target>.dir/F.o (F.obj on Windows). An object
    whose source is gone, left behind by an earlier build, is passed over."""
    src = os.path.join(build, "src")
    units = {}
    for folder, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".o", ".obj")):
                continue
            parts = os.path.relpath(os.path.join(folder, name), src).split(os.sep)
            cut = parts.index("CMakeFiles")
            source = "/".join(parts[:cut] + parts[cut + 2:])
            source = os.path.splitext(source)[0]
            if os.path.exists(os.path.join(source_root, "src", source)):
                units[os.path.join(folder, name)] = os.path.splitext(source)[0]
    return units


NM_LINE = re.compile(r"^(?:[0-9a-fA-F]+| +) (\S) (.+)$")


def symbols(paths):
    """{object: (names it defines, names it takes from elsewhere)},
    demangled, from one nm over all of them. Weak definitions (inline
    functions, templates) go in neither: every object that uses one holds
    its own copy."""
    listing = subprocess.run([NM, "-C", *paths], capture_output=True, text=True,
                             check=True).stdout
    found = {path: (set(), set()) for path in paths}
    current = None
    for line in listing.splitlines():
        if line.endswith(":") and line[:-1] in found:
            current = found[line[:-1]]
            continue
        match = NM_LINE.match(line)
        if match is None or current is None:
            continue
        kind, name = match.groups()
        if kind == "U":
            current[1].add(name)
        elif kind.isupper() and kind not in "WV":
            current[0].add(name)
    return found


@functools.lru_cache(maxsize=None)
def symbol_graph(source_root, build):
    """{unit: {other unit: symbols it takes from it}} over the objects of
    src/, without the calls of the entry points."""
    units = object_units(source_root, build)
    assert units, f"no object of src/ in {build}"
    listed = symbols(sorted(units))
    definer = {}
    for path, (defined, _) in listed.items():
        for name in defined:
            definer.setdefault(name, set()).add(units[path])
    graph = {}
    for path, (_, taken) in listed.items():
        unit = units[path]
        edges = graph.setdefault(unit, {})
        for name in taken - ENTRY_POINTS:
            for other in definer.get(name, ()):
                if other != unit:
                    edges.setdefault(other, set()).add(name)
    return graph


def circles(graph):
    """The groups of two or more units that reach each other (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == unit:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def rank(unit):
    return FOLDERS.index(unit.split("/")[0])


def described(edges):
    return [f"{unit} -> {other} ({', '.join(sorted(names))})" for unit, other, names in edges]


def reachable(graph, start):
    seen, todo = set(), [start]
    while todo:
        for other in graph.get(todo.pop(), ()):
            if other not in seen:
                seen.add(other)
                todo.append(other)
    return seen


def test_no_unit_depends_on_itself_through_others():
    includes, takes = unit_graph(SOURCE), symbol_graph(SOURCE, BUILD)
    both = {unit: set(includes.get(unit, ())) | set(takes.get(unit, ()))
            for unit in set(includes) | set(takes)}
    found = circles(both)
    # In a circle, the symbols that a unit takes from one it does not
    # include, even through others: a declaration written by hand.
    by_hand = [(unit, other, names) for group in found for unit in group
               for other, names in sorted(takes.get(unit, {}).items())
               if other in group and other not in reachable(includes, unit)]
    assert found == [], "taken without an include: " + "; ".join(described(by_hand))


def test_no_folder_includes_from_a_folder_above_it():
    graph = unit_graph(SOURCE)
    upward = [f"{unit} -> {other}" for unit in sorted(graph) for other in sorted(graph[unit])
              if rank(other) > rank(unit)]
    assert upward == [], "included from above: " + "; ".join(upward)


def test_no_object_takes_a_symbol_from_a_folder_above_it():
    graph = symbol_graph(SOURCE, BUILD)
    upward = [(unit, other, names) for unit in sorted(graph)
              for other, names in sorted(graph[unit].items()) if rank(other) > rank(unit)]
    assert upward == [], "taken from above: " + "; ".join(described(upward))


def test_the_check_sees_a_circle(tmp_path):
    # Two units of a scratch tree that include each other, one through the
    # include root and one beside it, make one circle.
    runtime = tmp_path / "src" / "runtime"
    runtime.mkdir(parents=True)
    (runtime / "a.h").write_text('#include "runtime/b.h"\n')
    (runtime / "a.cpp").write_text('#include "runtime/a.h"\n')
    (runtime / "b.h").write_text("\n")
    (runtime / "b.cpp").write_text('#include "a.h"\n')
    (runtime / "c.cpp").write_text('#include "runtime/a.h"\n')
    assert circles(unit_graph(str(tmp_path))) == [["runtime/a", "runtime/b"]]


def test_the_check_sees_the_includes():
    graph = unit_graph(SOURCE)
    assert "runtime/failure" in graph["runtime/text_channel"]
    assert "platform/kernel32" in graph["runtime/text_channel"]


def test_the_check_sees_the_symbols():
    graph = symbol_graph(SOURCE, BUILD)
    assert "RunConversion()" in graph["app/process_entry"]["convert/conversion_driver"]
    assert "ReportRunError()" in graph["app/process_entry"]["runtime/failure_report"]
    assert any(name.startswith("RaiseRunError") for name in
               graph["runtime/text_channel"]["runtime/failure"])
