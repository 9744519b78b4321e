"""Shared pieces of the end-to-end tests: the binaries under test, scratch
folders, runs of the real program, and the console texts it prints."""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN = os.environ.get("DATVISTA_BIN", "datvista")
GEN = os.environ.get("DATVISTA_GEN", "datvista_gen")
TMP = os.environ.get("DATVISTA_TEST_TMP", tempfile.gettempdir())

# The console texts, as characters; encode them with console_bytes().
BANNER = "<<< VELKARO(PS) .DAT ﾛｰﾀﾞｰ Ver.0.10 by TARVIK >>>\n"
USAGE = (
    "Usage : datvista [option] filename [outdir]\n"
    "\n"
    "☆パラメータ\n"
    "\n"
    "  filename : .dat のファイル名 (wildcard 使用可)\n"
    "  outdir   : .bmp の出力先ディレクトリ名 (省略時カレント)\n"
    "  option   : -k キー入力待ちをしない\n"
    "             -b キー入力待ち時 BEEP を鳴らさない\n"
    "             -c コンバータとして動作     (※ option は複数指定不可)\n"
    "\n"
    "☆キー操作\n"
    "\n"
    "  [ESC]    : 強制終了\n"
    "  [S]      : 表示中の画像を BMP で保存   (キー入力待ち時のみ)\n"
)
# What --help prints after the usage text and an empty line.
HOST_COMMANDS = (
    "\nAlso:\n"
    "  datvista --list [--json] PATTERN        list the pictures of the archives\n"
    "  datvista --export PATTERN OUTDIR        write them as PNGs for editing, and OUTDIR/index.html\n"
    "  datvista --put PATTERN PICTURES OUTDIR  put edited pictures back into copies of the archives\n"
)
# What --help prints right after the usage text: its lines in English.
USAGE_ENGLISH = (
    "\n"
    "In English:\n"
    "  filename : the name of the .dat files (wildcards allowed; quote it for the shell)\n"
    "  outdir   : the folder the .bmp files go to (the current folder when left out)\n"
    "  option   : -k do not wait for a key\n"
    "             -b no beep while waiting for a key\n"
    "             -c work as a converter     (one option at most)\n"
    "  [ESC]    : stop the run\n"
    "  [S]      : save the picture shown as BMP   (while waiting for a key)\n"
)
# What --help prints between USAGE_ENGLISH and HOST_COMMANDS: the keys the viewer takes.
HOST_KEYS = (
    "\n"
    "Keys at a picture (viewer mode):\n"
    "  Right, Down, Space, Enter, n, other keys   the next picture\n"
    "  Left, Up, Backspace, p                     the picture before, also across archives\n"
    "  Home or g, End or G                        the archive's first, last picture\n"
    "  a number, then g, G or Enter               that picture of the archive (from 1, as the title counts)\n"
    "  Page Down                                  the next archive's first picture\n"
    "  Page Up                                    this archive's first picture, or the previous archive's\n"
    "  S, s                                       save the picture shown as BMP, then the next picture\n"
    "  ESC, q                                     end the run\n"
    "  F11                                        full screen and back (in a window)\n"
    "  mouse wheel down, left button              the next picture (in a window)\n"
    "  mouse wheel up, right button               the picture before (in a window)\n"
)
OUTDIR_NOT_FOUND = "\n出力先ﾃﾞｨﾚｸﾄﾘ が見つかりません."
UNSUPPORTED = "\t未対応のフォーマットです."
CANNOT_CREATE = "\nﾌｧｲﾙが作れません."
PATH_TOO_LONG = "\nﾊﾟｽ名が長すぎます."

LOCALE_VARIABLES = ("LC_ALL", "LC_CTYPE", "LANG")


def scratch_dir(test, prefix="e2e-"):
    """A fresh folder under the test scratch area, removed when `test` ends
    (a test case, or a test class in its setUpClass)."""
    os.makedirs(TMP, exist_ok=True)
    path = tempfile.mkdtemp(prefix=prefix, dir=TMP)
    cleanup = test.addClassCleanup if isinstance(test, type) else test.addCleanup
    cleanup(shutil.rmtree, path, ignore_errors=True)
    return path


def tree(root):
    """Every file and folder below `root`, relative to it."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def touch(folder, *names):
    """Empty files `names` in `folder`."""
    for name in names:
        with open(os.path.join(folder, name), "wb"):
            pass


def generate(folder, names):
    """The generator's archives `names` (a list of file names) in `folder`."""
    subprocess.run([GEN, folder, "--only", ",".join(names)], check=True,
                   stdout=subprocess.DEVNULL)


# A run without a display: viewer runs convert, and say so.
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "DATVISTA_SCREEN")


def no_display_line(out_dir="."):
    """The line on standard error of a run without -c that converts for want of a display."""
    return ("datvista: no display; converting into %s\n" % out_dir).encode()


def run(args, cwd, locale=None, prefix=()):
    """Runs the program on `args` from `cwd` with no key input and no
    display, through the command `prefix` (see without_root). `locale` maps
    locale variables to values; without it the run is in the C locale.
    Returns the completed process."""
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES + DISPLAY_VARIABLES}
    env.update(locale if locale is not None else {"LC_ALL": "C"})
    return subprocess.run(list(prefix) + [os.path.abspath(BIN) if prefix else BIN] + list(args), cwd=cwd, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def console_bytes(text, shift_jis=False):
    """What the program prints for `text`: UTF-8, or code page 932."""
    return text.encode("cp932" if shift_jis else "utf-8")


def unsupported_line(name):
    """The console line of an archive in no layout: one tab after names of 8
    or more characters, two after shorter ones."""
    return name + ("" if len(name) >= 8 else "\t") + UNSUPPORTED + "\n"


def error_line(path, error):
    """The line on standard error of a run ended by an error: the host path
    and the system's words for `error` (an errno value)."""
    return ("datvista: %s: %s\n" % (path, os.strerror(error))).encode()


def no_such(path):
    return error_line(path, errno.ENOENT)


# --- running as root, and not ------------------------------------------------

NOBODY = 65534
# Root's powers that pass permission bits by.
DAC_CAPABILITIES = "-dac_override,-dac_read_search"


def without_root(paths):
    """The command prefix that runs a program with no power over files beyond
    their permission bits, for cases about files it may not read: empty where
    the tests do not run as root. As root, setpriv makes the run the user
    nobody where that user can reach `paths` (the binary, the folders the run
    uses), else keeps root and drops the capabilities that pass permissions by."""
    if os.geteuid() != 0:
        return []
    as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
    reach = [a for p in [BIN] + list(paths) for a in ("-a", "-r", os.path.abspath(p))][1:]
    if subprocess.run(as_nobody + ["test", "-x", os.path.abspath(BIN), "-a"] + reach).returncode == 0:
        return as_nobody
    return ["setpriv", "--bounding-set", DAC_CAPABILITIES]


IN_NAMESPACE = "DATVISTA_E2E_IN_NAMESPACE"


def in_mount_namespace():
    """Where the tests run without root, runs this script again in a user and
    mount namespace of its own (unshare), where it may mount a tmpfs as the
    namespace's root; returns only where that cannot be had, or here it is."""
    if os.geteuid() == 0 or os.environ.get(IN_NAMESPACE) or shutil.which("unshare") is None:
        return
    if subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                      capture_output=True).returncode != 0:
        return
    env = dict(os.environ, **{IN_NAMESPACE: "1"})
    command = ["unshare", "--user", "--map-root-user", "--mount", sys.executable] + sys.argv
    sys.exit(subprocess.run(command, env=env).returncode)


class _StatedSkips(unittest.TextTestResult):
    """Every skip says why: one that does not fails its test."""

    def addSkip(self, test, reason):
        if not (reason or "").strip():
            self.addFailure(test, (AssertionError, AssertionError("skipped without a stated reason"), None))
            return
        super().addSkip(test, reason)


def main():
    """unittest.main, with each skip's reason on standard error and a skip
    without one failing the run."""
    runner = unittest.TextTestRunner(resultclass=_StatedSkips, verbosity=1)
    program = unittest.main(testRunner=runner, exit=False)
    for test, reason in program.result.skipped:
        print("skipped: %s: %s" % (test.id(), reason), file=sys.stderr)
    sys.exit(not program.result.wasSuccessful())
