"""Runs of the tool as an unprivileged user, for what root is not refused:
the user nobody, through setpriv (or runuser), with a Wine prefix of that
user's own for the Windows build, since Wine refuses a prefix that belongs
to someone else. Used by read_only_test.py and two_builds_test.py."""

import glob
import os
import pwd
import shutil
import subprocess

from tool import WineRunner, wine_env

USER = "nobody"


class Skip(Exception):
    pass


def dropping_command():
    """(command prefix that runs a program as USER, uid, gid); an empty
    prefix when this process has no rights to drop. Raises Skip, with the
    reason, where rights cannot be dropped."""
    if os.geteuid() != 0:
        return [], os.geteuid(), os.getegid()
    try:
        user = pwd.getpwnam(USER)
    except KeyError:
        raise Skip(f"there is no user {USER} to run as")
    uid, gid = user.pw_uid, user.pw_gid
    if shutil.which("setpriv"):
        prefix = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"]
    elif shutil.which("runuser"):
        prefix = ["runuser", "-u", USER, "--"]
    else:
        raise Skip("neither setpriv nor runuser is installed")
    probe = subprocess.run(prefix + ["sh", "-c", "id -u"], stdin=subprocess.DEVNULL,
                           capture_output=True)
    if probe.returncode != 0 or probe.stdout.strip() != str(uid).encode():
        raise Skip(f"{prefix[0]} cannot drop rights here: "
                   f"{(probe.stderr or probe.stdout).decode(errors='replace').strip()}")
    return prefix, uid, gid


def chown_tree(path, uid, gid):
    os.lchown(path, uid, gid)
    for root, folders, files in os.walk(path):
        for name in folders + files:
            os.lchown(os.path.join(root, name), uid, gid)


def others_can_enter(path):
    """Whether every folder on the way to `path` lets other users through."""
    path = os.path.realpath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


def make_wine_prefix(base, shared_prefix, uid, gid):
    """A prefix for USER under `base`: the shared prefix's registry, its
    windows folder (linked when USER can reach it, else copied), and
    drive_c and the drive links of its own."""
    prefix = os.path.join(base, "prefix")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.makedirs(os.path.join(prefix, "drive_c"))
    for name in glob.glob(os.path.join(shared_prefix, "*.reg")) + \
            [os.path.join(shared_prefix, ".update-timestamp")]:
        shutil.copy2(name, prefix)
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    os.symlink("/", os.path.join(prefix, "dosdevices", "z:"))
    windows = os.path.join(shared_prefix, "drive_c", "windows")
    if others_can_enter(windows):
        os.symlink(windows, os.path.join(prefix, "drive_c", "windows"))
    else:
        shutil.copytree(windows, os.path.join(prefix, "drive_c", "windows"), symlinks=True)
    chown_tree(prefix, uid, gid)
    return prefix


def copy_program(path, folder):
    copy = os.path.join(folder, os.path.basename(path))
    shutil.copy(path, copy)
    os.chmod(copy, 0o755)
    return copy


def wine_as_user(runner, base, uid, gid):
    """The Windows build of `runner` for USER: a home and a Wine prefix of
    USER's own under `base`, and a runner of copies of the program and its
    launcher there. (runner, the environment its runs need)."""
    home = os.path.join(base, "home")
    os.mkdir(home)
    os.chown(home, uid, gid)
    prefix = make_wine_prefix(base, runner.prefix, uid, gid)
    own = WineRunner(copy_program(runner.binary, base), copy_program(runner.launcher, base))
    own.prefix = prefix
    return own, {"HOME": home, "USER": USER, "WINEPREFIX": prefix}


def stop_wine_server(drop, env):
    """Stops the Wine server of USER's prefix (env from wine_as_user)."""
    subprocess.run(drop + ["wineserver", "-k"], env=dict(wine_env(env["WINEPREFIX"]), **env),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

