"""Shared pieces of the end-to-end tests: the binaries under test, scratch
folders, runs of the real program, and the console texts it prints."""

import errno
import os
import shutil
import subprocess
import tempfile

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


def run(args, cwd, locale=None):
    """Runs the program on `args` from `cwd` with no key input and no
    display. `locale` maps locale variables to values; without it the run is
    in the C locale. Returns the completed process."""
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES + DISPLAY_VARIABLES}
    env.update(locale if locale is not None else {"LC_ALL": "C"})
    return subprocess.run([BIN] + list(args), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300)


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
