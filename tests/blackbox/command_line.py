"""Command lines as the tool meets them, written here anew from its rules:
the tool's own splitting, the Windows joining of an argument vector that
the Wine runs are given (list2cmdline's), and the Linux build's joining of
its argv, which must split back into exactly that vector."""

import re
import subprocess

SEPARATORS = bytes(range(1, 33))  # the blank and every control character
QUOTES = b"\"'"


def _bytes(text):
    return text if isinstance(text, bytes) else text.encode("latin-1")


def split_command_line(line):
    """The tokens of a command line under the tool's rules, the program-name
    token included: bytes 1 to 32 separate outside quotes; a double or a
    single quote opens quoting up to the next of its kind and is dropped;
    two equal quotes side by side yield nothing and change nothing; the
    line ends at its first zero byte."""
    line = _bytes(line).split(b"\0", 1)[0]
    tokens, i, n = [], 0, len(line)
    while True:
        while i < n and line[i] in SEPARATORS:
            i += 1
        if i == n:
            return tokens
        token, quote = bytearray(), None
        while i < n and (quote is not None or line[i] not in SEPARATORS):
            c = line[i]
            if c in QUOTES and quote in (None, c):
                if line[i + 1:i + 2] == bytes([c]):
                    i += 2
                    continue
                quote = c if quote is None else None
            else:
                token.append(c)
            i += 1
        tokens.append(bytes(token))


def windows_join(argv):
    """Joins an argument vector as subprocess.list2cmdline does, on bytes."""
    text = subprocess.list2cmdline([_bytes(a).decode("latin-1") for a in argv])
    return text.encode("latin-1")


def _linux_argument(argument):
    if argument == b"":
        return b'""'
    quoted = any(c in SEPARATORS or c == ord("'") for c in argument)
    pieces = []
    for piece in re.split(rb'("+)', argument):  # runs of double quotes, and between them
        if piece.startswith(b'"'):
            pieces.append(b"'" + piece + b"'")
        elif piece:
            pieces.append(b'"' + piece + b'"' if quoted else piece)
    return b"".join(pieces)


def linux_join(argv):
    """The command line the Linux build's platform joins from its argv:
    bare what needs no quotes, "" for an empty argument, double quotes
    around one with a separator or a single quote, and every run of double
    quotes in single quotes between the double-quoted stretches."""
    return b" ".join(_linux_argument(_bytes(a)) for a in argv)
