"""hold_file.py PATH ACCESS SHARE READY RELEASE: the Linux counterpart of
hold_file.exe, for the Linux build's files, whose sharing rule rests on
advisory locks: an opener that shares nothing holds an exclusive lock,
any other a shared one.

Opens the existing file PATH with ACCESS ("r", "w" or "rw"), takes the lock
that SHARE ("0" for none, or letters of r, w, d) stands for, creates READY
once it holds the file, and keeps it until RELEASE appears (60 s at most).
Exit status: 0 after a release, 1 when the open or the lock failed, 2 on a
bad argument or a timeout."""

import fcntl
import os
import sys
import time


def main(argv):
    if len(argv) != 6:
        print("usage: hold_file.py PATH ACCESS SHARE READY RELEASE", file=sys.stderr)
        return 2
    path, access, share, ready, release = argv[1:]
    flags = {"r": os.O_RDONLY, "w": os.O_WRONLY, "rw": os.O_RDWR}.get(access)
    if flags is None:
        return 2
    try:
        fd = os.open(path, flags)
        fcntl.flock(fd, (fcntl.LOCK_EX if share == "0" else fcntl.LOCK_SH) | fcntl.LOCK_NB)
    except OSError as error:
        print(f"hold_file.py: holding {path} failed: {error}", file=sys.stderr)
        return 1
    with open(ready, "wb"):
        pass
    deadline = time.monotonic() + 60
    while not os.path.exists(release):
        if time.monotonic() > deadline:
            return 2
        time.sleep(0.01)
    os.close(fd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
