"""The command line, the output directory, the walk and the console encoding,
judged by the whole stdout and the exit status of the real program."""

import errno
import os
import re
import subprocess
import unittest

import e2e_util
from e2e_util import (BIN, BANNER, CANNOT_CREATE, HOST_COMMANDS, HOST_KEYS, OUTDIR_NOT_FOUND, PATH_TOO_LONG,
                      UNSUPPORTED, USAGE, USAGE_ENGLISH, console_bytes, error_line, generate, no_display_line, no_such, run, scratch_dir,
                      touch, unsupported_line)

FOO_LINE = unsupported_line("FOO.DAT")


def project_version():
    """The version of the project line in CMakeLists.txt, the one place that sets it."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(top) as f:
        return re.search(r"^project\(datvista VERSION (\S+) ", f.read(), re.M).group(1)


def no_match(pattern, hint=""):
    """The line on standard error of a pattern that found no file."""
    return ("datvista: %s: no matching file%s\n" % (pattern, hint)).encode()


class RunControlTest(unittest.TestCase):
    def setUp(self):
        # work/in holds archives, work/OUT is a directory, work/FILE a file.
        self.work = scratch_dir(self, "run-control-")
        self.inp = os.path.join(self.work, "in")
        os.mkdir(self.inp)
        os.mkdir(os.path.join(self.work, "OUT"))
        touch(self.work, "FILE")
        touch(self.inp, "FOO.DAT")
        generate(self.inp, ["TITLE.DAT"])

    def check(self, args, body, status, cwd=None, locale=None, shift_jis=False, stderr=b"", prefix=(), banner=True):
        """The run prints the banner, its empty line and `body`, ends with
        `status`, and writes `stderr` (nothing, unless it ends by an error).
        `prefix`: the command the run goes through (e2e_util.without_root)."""
        done = run(args, cwd or self.work, locale, prefix)
        self.assertEqual(done.stdout, console_bytes((BANNER + "\n" if banner else "") + body, shift_jis))
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertEqual(done.stderr, stderr)

    def test_option_word(self):
        absolute = os.path.join(self.inp, "FOO.DAT")
        usage = USAGE + "\n"
        help_text = USAGE + USAGE_ENGLISH + HOST_KEYS + HOST_COMMANDS + "The whole manual: man datvista\n"
        version = "datvista %s\n" % project_version()
        one_option = b"datvista: -c -k: one option at most\n"
        cases = [
            ([], usage, 2, b""),
            (["-x", "in/FOO.DAT"], usage, 2, b""),
            (["-"], usage, 2, b""),
            (["/"], usage, 2, b""),
            (["/x"], usage, 2, b""),
            # The Linux words, asked for: whole first words only.
            (["--help"], help_text, 0, b""),
            (["--help", "in/FOO.DAT", "OUT"], help_text, 0, b""),
            (["--helpme"], usage, 2, b""),
            (["--x", "in/FOO.DAT"], usage, 2, b""),
            (["--HELP"], usage, 2, b""),
            (["--"], usage, 2, b""),
            (["-version"], usage, 2, b""),             # "-v": no such option
            (["-help"], usage, 2, b""),
            (["-c"], "\n", 0, b""),                     # no pattern remains
            (["-k"], "\n", 0, b""),
            (["/C", "in/FOO.DAT"], FOO_LINE + "\n", 0, b""),
            (["-kb", "in/FOO.DAT"], FOO_LINE + "\n", 0, no_display_line()),  # a viewer run without a display
            (["-c", "-k"], usage, 2, one_option),       # a second option word is no pattern
            (["-c", "-k", "in/FOO.DAT"], usage, 2, one_option),
            (["-c", "--help"], usage, 2, b"datvista: -c --help: one option at most\n"),
            ([absolute], FOO_LINE + "\n", 0, no_display_line()),  # a long "/" word is a path
            (["/c", absolute], FOO_LINE + "\n", 0, b""),
            (["/help"], "\n", 0, no_display_line() + no_match("/help")),
            (["in/*.DAT", "-c"], OUTDIR_NOT_FOUND + "\n", 1,
             b"datvista: -c: No such file or directory; the option comes first: datvista -c 'in/*.DAT'\n"),
        ]
        for args, body, status, stderr in cases:
            with self.subTest(args=args):
                self.check(args, body, status, stderr=stderr)
        # The version alone, as scripts read it.
        for args in (["--version"], ["--version", "-c"]):
            with self.subTest(args=args):
                self.check(args, version, 0, banner=False)

    def test_more_words_than_fit_are_refused_before_anything_is_read(self):
        # As the shell hands them on: a pattern expanded, the option last, two options.
        game = os.path.join(self.work, "game")
        os.mkdir(game)
        generate(game, ["BG.DAT", "JUKE.DAT", "TITLE.DAT"])
        usage = USAGE + "\n"
        expanded = ["game/BG.DAT", "game/JUKE.DAT", "game/TITLE.DAT"]
        cases = [
            (["-c"] + expanded + ["OUT"], b"4 names given; quote the pattern: 'game/*.DAT'"),
            (expanded, b"3 names given; quote the pattern: 'game/*.DAT'"),
            # Built from the names: what they begin with alike.
            (["-c", "game/BG.DAT", "game/BJ.DAT", "OUT"], b"3 names given; quote the pattern: 'game/B*.DAT'"),
            (["game/TEL.DAT", "game/TITLE.DAT", "OUT"], b"3 names given; quote the pattern: 'game/T*.DAT'"),
            (["game/JUKE.DAT", "OUT", "-c"], b"the option comes first: datvista -c game/JUKE.DAT OUT"),
            (["-c", "game/JUKE.DAT", "OUT", "-k"], b"-c -k: one option at most"),
        ]
        for args, told in cases:
            with self.subTest(args=args):
                self.check(args, usage, 2, stderr=b"datvista: " + told + b"\n")
        self.assertEqual(os.listdir(os.path.join(self.work, "OUT")), [])
        self.assertEqual(sorted(os.listdir(self.work)), ["FILE", "OUT", "game", "in"], "nothing written here")

    def test_output_folder_that_is_no_folder_is_refused_at_start(self):
        # Where the shell expanded the pattern into two names, the second is
        # taken for the output folder: the line says to quote the pattern.
        not_found = OUTDIR_NOT_FOUND + "\n"
        not_a_folder = os.strerror(errno.ENOTDIR)
        cases = [
            (["-c", "in/TITLE.DAT", "FILE"], "FILE: " + not_a_folder),
            (["-c", "in/TITLE.DAT", "/dev/full"], "/dev/full: " + not_a_folder),
            (["-c", "in/FOO.DAT", "in/TITLE.DAT"], "in/TITLE.DAT: %s; quote the pattern: 'in/*.DAT'" % not_a_folder),
            (["in/FOO.DAT", "in/TITLE.DAT"], "in/TITLE.DAT: %s; quote the pattern: 'in/*.DAT'" % not_a_folder),
        ]
        for args, told in cases:
            with self.subTest(args=args):
                self.check(args, not_found, 1, stderr=("datvista: %s\n" % told).encode())

    def test_output_folder_is_found_in_its_own_letter_case(self):
        # The files go into the folder found, as it is spelled; of folders
        # that differ in case only, the one spelled as given wins, else the
        # first in byte order.
        for folder in ("Pics", "pics", "Shots"):
            os.mkdir(os.path.join(self.work, folder))
        for given, found in (("PICS", "Pics"), ("pics", "pics"), ("shots", "Shots"), ("shots/", "Shots")):
            with self.subTest(given=given):
                self.check(["-c", "in/TITLE.DAT", given], "TITLE.DAT\n\n", 0)
                self.assertEqual(os.listdir(os.path.join(self.work, found)), ["TITLE.bmp"])
                os.remove(os.path.join(self.work, found, "TITLE.bmp"))

    def test_pattern_followed_by_an_entry_named_like_the_option(self):
        os.mkdir(os.path.join(self.work, "-c"))
        self.check(["in/FOO.DAT", "-c"], FOO_LINE + "\n", 0, stderr=no_display_line("-c"))

    def test_output_directory(self):
        # An unsupported archive is never opened: the line shows the directory was accepted.
        accepted = FOO_LINE + "\n"
        not_found = OUTDIR_NOT_FOUND + "\n"
        cases = [
            ("OUT", accepted, 0, None),
            ("OUT\\", accepted, 0, None),
            ("OUT/", accepted, 0, None),
            ("out", accepted, 0, None),            # found without regard to case, as DOS does
            ("MISSING", not_found, 1, "MISSING"),
            ("", not_found, 1, ""),
            ("\\", not_found, 1, "/"),
            ("A:", accepted, 0, None),
            ("A:\\", accepted, 0, None),
            ("1:", accepted, 0, None),             # any two characters ending in ":" are a drive
            ("/:", accepted, 0, None),
            ("AB:", not_found, 1, "AB:"),
            ("AB:\\", accepted, 0, None),
            ("OUT\\X:", not_found, 1, "OUT/X:"),
        ]
        for out_dir, body, status, shown in cases:
            with self.subTest(out_dir=out_dir):
                self.check(["-c", "in/FOO.DAT", out_dir], body, status,
                           stderr=b"" if shown is None else no_such(shown))

    def test_pictures_cannot_be_written_behind_a_drive(self):
        cases = [
            # A drive word names no host file, whatever its first character.
            ("A:", no_such("A:TITLE.bmp")),
            ("A:\\", no_such("A:\\TITLE.bmp")),
            ("1:", no_such("1:TITLE.bmp")),
            (".:", no_such(".:TITLE.bmp")),
            ("/:", no_such("/:TITLE.bmp")),
            ("1:\\", no_such("1:\\TITLE.bmp")),
        ]
        for out_dir, stderr in cases:
            with self.subTest(out_dir=out_dir):
                self.check(["-c", "in/TITLE.DAT", out_dir], "TITLE.DAT" + CANNOT_CREATE + "\n", 1,
                           stderr=stderr)
        self.assertEqual(sorted(os.listdir(self.work)), ["FILE", "OUT", "in"], "nothing written here")

    def test_pattern_matching_nothing_says_so(self):
        # The run ends as any other (stdout, status 0), with one line on stderr
        # naming the pattern as typed. A match in no layout is a match.
        plain = os.path.join(self.work, "plain")
        os.mkdir(plain)
        touch(plain, "README")
        os.mkdir(os.path.join(self.inp, "SUB"))
        folder = " (a folder; give '%s*.DAT')"
        star = " (DOS '*' matches names without an extension; give '%s.*')"
        nothing = "\n"
        cases = [
            (["-c", "in/*.XYZ"], nothing, no_match("in/*.XYZ")),
            (["-c", "in/NOPE*.DAT"], nothing, no_match("in/NOPE*.DAT")),
            (["-c", "missing/*.DAT"], nothing, no_match("missing/*.DAT")),
            (["-c", "in/X\x1b[2J*.DAT"], nothing, no_match("in/X?[2J*.DAT")),  # shown, never sent raw
            (["-c", "A:*.DAT"], nothing, no_match("A:*.DAT")),     # a drive names no host file
            (["-c", "in/FOO"], nothing, no_match("in/FOO")),
            (["-c", "in"], nothing, no_match("in", folder % "in/")),
            (["-c", "in/"], nothing, no_match("in/", folder % "in/")),
            (["-c", "in\\"], nothing, no_match("in\\", folder % "in\\")),
            (["-c", "."], nothing, no_match(".", folder % "./")),
            (["-c", "IN"], nothing, no_match("IN")),             # the walk would not open IN/ either
            (["-c", "in/SUB"], nothing, no_match("in/SUB", folder % "in/SUB/")),
            (["-c", "in/*"], nothing, no_match("in/*", star % "in/*")),   # SUB is a folder
            (["-c", "in\\F*"], nothing, no_match("in\\F*", star % "in\\F*")),
            (["-c", "in/T?*"], nothing, no_match("in/T?*", star % "in/T?*")),
            (["-c", "in/Z*"], nothing, no_match("in/Z*")),        # in/Z*.* finds nothing either
            (["-c", "FILE/*.DAT"], nothing, no_match("FILE/*.DAT", " (%s)" % os.strerror(errno.ENOTDIR))),
            (["in/*"], nothing, no_display_line() + no_match("in/*", star % "in/*")),  # a viewer run that converts
            (["-c", "in/FOO.*"], FOO_LINE + "\n", b""),
            (["-c", "plain/*"], unsupported_line("README") + "\n", b""),
        ]
        for args, body, stderr in cases:
            with self.subTest(args=args):
                self.check(args, body, 0, stderr=stderr)

    def test_pattern_in_a_folder_that_cannot_be_read(self):
        locked = os.path.join(self.work, "locked")
        os.mkdir(locked)
        touch(locked, "BG.DAT")
        os.chmod(locked, 0)
        self.addCleanup(os.chmod, locked, 0o755)
        os.chmod(self.work, 0o755)  # others may look in, not into `locked`
        self.check(["-c", "locked/*.DAT"], "\n", 0, prefix=e2e_util.without_root([self.work]),
                   stderr=no_match("locked/*.DAT", " (%s)" % os.strerror(errno.EACCES)))

    def test_walk_lists_matching_files_in_byte_order(self):
        folder = os.path.join(self.work, "game")
        os.mkdir(folder)
        generate(folder, ["BG.DAT", "TITLE.DAT"])
        os.rename(os.path.join(folder, "TITLE.DAT"), os.path.join(folder, "Title.dat"))
        touch(folder, "FOO.DAT", "ABCD.DAT", "ABC.DAT", ".HID.DAT", "NOTE.TXT")
        os.mkdir(os.path.join(folder, "X.DAT"))
        out = os.path.join(self.work, "OUT")
        body = (unsupported_line(".HID.DAT") + unsupported_line("ABC.DAT") +
                unsupported_line("ABCD.DAT") + "BG.DAT\n" + FOO_LINE + "Title.dat\n" + "\n")
        self.assertEqual(unsupported_line("ABCD.DAT"), "ABCD.DAT\t未対応のフォーマットです.\n")
        self.assertEqual(unsupported_line("ABC.DAT"), "ABC.DAT\t\t未対応のフォーマットです.\n")
        self.check(["-c", "game\\*.dat", out], body, 0)
        # Output names keep the file system's letter case of the base name.
        written = set(os.listdir(out))
        self.assertLessEqual({"BG00.bmp", "BGb7.bmp", "Title.bmp"}, written)
        self.assertFalse(any(n.upper().startswith(("FOO", "ABC", ".HID")) for n in written))

    def test_a_name_that_is_no_file_is_told_and_skipped(self):
        # A dangling link among the archives: one line, the others converted,
        # status 3 as after damage; a folder that matches is not told.
        folder = os.path.join(self.work, "game")
        os.mkdir(folder)
        generate(folder, ["TITLE.DAT"])
        os.symlink("JUKE.BAK", os.path.join(folder, "JUKE.DAT"))
        os.mkdir(os.path.join(folder, "X.DAT"))
        self.check(["-c", "game/*.DAT", "OUT"], "TITLE.DAT\n\n", 3,
                   stderr=b"datvista: game/JUKE.DAT: dangling link: skipped\n")
        self.assertEqual(os.listdir(os.path.join(self.work, "OUT")), ["TITLE.bmp"])

    def test_default_output_directory_is_the_current_one(self):
        self.check(["-c", "in/TITLE.DAT"], "TITLE.DAT\n\n", 0)
        self.assertTrue(os.path.exists(os.path.join(self.work, "TITLE.bmp")))

    def test_paths_too_long_for_the_host_are_refused(self):
        too_long = PATH_TOO_LONG + "\n"
        for args, shown in [(["-c", "d/" * 2100 + "*.DAT"], "d/" * 2100 + "*.DAT"),
                            (["-c", "in/" + "x" * 5000 + ".DAT"], "in/" + "x" * 5000 + ".DAT"),
                            (["-c", "in/FOO.DAT", "d" * 5000], "d" * 5000)]:
            with self.subTest(length=len(shown)):
                self.check(args, too_long, 1, stderr=error_line(shown, errno.ENAMETOOLONG))
        # A directory that fits, holding a name that makes the archive's path too long.
        # Both lengths follow from where the scratch folder lies, so the case holds in any checkout.
        deep = self.work
        while len(deep) + 101 <= 3990:
            deep = os.path.join(deep, "d" * 100)
        os.makedirs(deep)
        name = "X" * (4100 - len(deep) - len("/.DAT")) + ".DAT"
        self.assertLessEqual(len(name), 255)
        fd = os.open(deep, os.O_RDONLY)
        try:
            os.close(os.open(name, os.O_CREAT | os.O_WRONLY, dir_fd=fd))
        finally:
            os.close(fd)
        self.check(["-c", deep + "/*.DAT"], too_long, 1,
                   stderr=error_line(deep + "/" + name, errno.ENAMETOOLONG))

    def test_archive_that_cannot_be_opened(self):
        locked = os.path.join(self.inp, "TITLE.DAT")
        os.chmod(locked, 0)
        os.chmod(self.work, 0o755)  # others may look in, not read TITLE.DAT
        self.check(["-c", "in/TITLE.DAT", "OUT"], "TITLE.DAT\n入力ﾌｧｲﾙが参照できません.\n", 1,
                   prefix=e2e_util.without_root([self.work, self.inp, os.path.join(self.work, "OUT")]),
                   stderr=error_line("in/TITLE.DAT", errno.EACCES))

    def test_found_names_holding_a_colon_are_host_files(self):
        # Matched by *.DAT, "A:ITEM.DAT" is that file, in no layout: no drive
        # path, and the walk goes on after it, with or without a directory.
        colons = unsupported_line("1:BG.DAT") + unsupported_line("A:ITEM.DAT")
        for folder in (self.work, self.inp):
            touch(folder, "A:ITEM.DAT", "1:BG.DAT")
        os.rename(os.path.join(self.inp, "TITLE.DAT"), os.path.join(self.work, "TITLE.DAT"))
        self.check(["-c", "*.DAT", "OUT"], colons + "TITLE.DAT\n\n", 0)
        self.assertEqual(os.listdir(os.path.join(self.work, "OUT")), ["TITLE.bmp"])
        self.check(["-c", "in/*.DAT", "OUT"], colons + FOO_LINE + "\n", 0)

    def test_ems_size_setting_is_checked_before_anything_happens(self):
        out = os.path.join(self.work, "OUT")
        refusal = ": accepts a whole number of KB up to 4294967295, 0 for none\n"
        pictures = {}
        cases = [("abc", False), ("-5", False), ("1x", False), ("+5", False), (" 64", False),
                 ("4294967296", False), ("99999999999999999999", False),
                 ("", True), ("0", True), ("65536", True), ("4294967295", True), (None, True)]
        for value, accepted in cases:
            with self.subTest(value=value):
                for name in os.listdir(out):
                    os.remove(os.path.join(out, name))
                env = {k: v for k, v in os.environ.items() if k != "DATVISTA_EMS_KB"}
                env["LC_ALL"] = "C"
                if value is not None:
                    env["DATVISTA_EMS_KB"] = value
                done = subprocess.run([BIN, "-c", "in/TITLE.DAT", "OUT"], cwd=self.work, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                if accepted:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, b"")
                    self.assertEqual(done.stdout, console_bytes(BANNER + "\nTITLE.DAT\n\n"))
                    with open(os.path.join(out, "TITLE.bmp"), "rb") as f:
                        pictures[value] = f.read()
                else:
                    self.assertEqual(done.returncode, 2)
                    self.assertEqual(done.stderr, ("datvista: DATVISTA_EMS_KB=%s%s" % (value, refusal)).encode())
                    self.assertEqual(done.stdout, b"", "nothing printed")
                    self.assertEqual(os.listdir(out), [], "nothing written")
        self.assertEqual(len(set(pictures.values())), 1, "the same picture with any pool")

    def test_console_encoding_follows_the_locale(self):
        body = USAGE + "\n"
        cases = [
            ({"LC_ALL": "ja_JP.SJIS"}, True),
            ({"LANG": "ja_JP.SJIS"}, True),       # codeset read from the name when not generated
            ({"LC_CTYPE": "ja_JP.CP932", "LANG": "C.UTF-8"}, True),
            ({"LANG": "C.UTF-8"}, False),
            ({"LC_ALL": "C"}, False),
            ({}, False),
            ({"LC_ALL": "C", "LANG": "ja_JP.SJIS"}, False),
        ]
        for locale, shift_jis in cases:
            with self.subTest(locale=locale):
                self.check([], body, 2, locale=locale, shift_jis=shift_jis)
        # The program's texts are converted; names go out as the file system spells them.
        done = run(["-c", "in/*.DAT", "MISSING"], self.work, {"LANG": "ja_JP.SJIS"})
        self.assertEqual(done.stdout, console_bytes(BANNER + "\n" + OUTDIR_NOT_FOUND + "\n", True))
        names = os.path.join(self.work, "names")
        os.mkdir(names)
        with open(os.path.join(names.encode(), b"\xdb.DAT"), "wb"):
            pass
        done = run(["-c", "names/*.DAT"], self.work, {"LANG": "ja_JP.SJIS"})
        self.assertEqual(done.stdout, console_bytes(BANNER + "\n", True) + b"\xdb.DAT" +
                         console_bytes("\t" + UNSUPPORTED + "\n\n", True))

if __name__ == "__main__":
    e2e_util.main()
