"""Reading the case tables that the black-box suites share with the unit
tests (tests/convert/*_cases.txt). One case a line, its fields apart by
blanks or tabs; a field in double quotes is a text, in which \\t, \\n, \\"
and \\\\ stand for a tab, a line feed, a double quote and a backslash; a
"#" outside quotes starts a comment, and empty lines are skipped. The unit
tests' reader is tests/convert/case_file.cpp."""

import os
import re

CASE_FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "convert")

_FIELD = re.compile(rb'[ \t]+|#.*|"((?:[^"\\]|\\.)*)"|([^ \t#"]+)')
_ESCAPES = {b"t": b"\t", b"n": b"\n", b'"': b'"', b"\\": b"\\"}


def _text(quoted, where):
    def escape(m):
        if m.group(1) not in _ESCAPES:
            raise ValueError(f"{where}: unknown escape \\{m.group(1).decode()}")
        return _ESCAPES[m.group(1)]
    return re.sub(rb"\\(.)", escape, quoted)


def read_cases(name):
    """The rows of the table `name`: for each case, its fields, a quoted
    text as bytes (without its quotes) and any other field as str."""
    path = os.path.join(CASE_FOLDER, name)
    rows = []
    with open(path, "rb") as f:
        for number, line in enumerate(f.read().split(b"\n"), 1):
            where = f"{path}:{number}"
            fields, at = [], 0
            while at < len(line):
                m = _FIELD.match(line, at)
                if m is None:
                    raise ValueError(f"{where}: cannot be read: {line!r}")
                if m.group(1) is not None:
                    fields.append(_text(m.group(1), where))
                elif m.group(2) is not None:
                    fields.append(m.group(2).decode("ascii"))
                at = m.end()
            if fields:
                rows.append(fields)
    if not rows:
        raise ValueError(f"{path} holds no case")
    return rows
