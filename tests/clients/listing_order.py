"""Two entries whose names differ only in case, made so that their folder
lists them in the order a test needs. The order is the file system's own
(tmpfs lists the newest entry first, ext4 by a hash of the name, others in
the order of making), so the pair is made spelling after spelling, in both
orders of making, until a listing shows the order wanted."""

import os
import shutil


def other_cases(name):
    """Every other spelling of `name` in ASCII case, in a fixed order."""
    letters = [i for i, c in enumerate(name) if c.isascii() and c.isalpha()]
    for bits in range(1, 1 << len(letters)):
        spelling = list(name)
        for j, i in enumerate(letters):
            if bits >> j & 1:
                spelling[i] = spelling[i].swapcase()
        yield "".join(spelling)


def remove(path):
    """Removes an entry; a link goes, not what it names."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def make_beside(folder, exact, make_exact, make_other, other_first, known=None):
    """Makes in `folder` the entry `exact`, by make_exact(path), and one named
    in another case of it, by make_other(path), the other one listed before
    `exact` when `other_first` and after it otherwise. Returns (other name,
    whether `exact` was made first), which `known` takes to make the same
    pair again, in the same way, on the same file system: then the order is
    only checked. Raises LookupError when no pair is listed so."""
    tries = [known] if known else [(other, first) for other in other_cases(exact)
                                   for first in (True, False)]
    for other, exact_first in tries:
        made = [(exact, make_exact), (other, make_other)]
        if not exact_first:
            made.reverse()
        for name, make in made:
            make(os.path.join(folder, name))
        listed = os.listdir(folder)
        if (listed.index(other) < listed.index(exact)) == other_first:
            return other, exact_first
        for name, _ in made:
            remove(os.path.join(folder, name))
    raise LookupError(f"{folder} lists no other case of {exact} "
                      f"{'before' if other_first else 'after'} it" +
                      (f" (made as before: {known})" if known else ""))
