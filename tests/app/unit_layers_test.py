"""The units of src/ (a source file and the header of the same name) depend
on each other downward only: no unit reaches itself again through the
includes of others, and no folder includes from a folder above it
(src/app over src/convert over src/runtime over src/platform). A call that
has to go upward goes through a hook that start-up installs, which no
include shows.

Run by CTest with MKKONV_SOURCE_DIR in the environment."""

import os
import re

SOURCE = os.environ["MKKONV_SOURCE_DIR"]
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# Bottom first: a folder may include from its own and the ones before it.
FOLDERS = ["platform", "runtime", "convert", "app"]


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


def circles(graph):
    """The groups of two or more units that reach each other (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph[unit]):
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


def test_no_unit_depends_on_itself_through_others():
    assert circles(unit_graph(SOURCE)) == []


def test_no_folder_includes_from_a_folder_above_it():
    graph = unit_graph(SOURCE)
    upward = [f"{unit} -> {other}" for unit in sorted(graph) for other in sorted(graph[unit])
              if rank(other) > rank(unit)]
    assert upward == []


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
