"""The command line, the output directory, the walk and the console encoding,
judged by the whole stdout and the exit status of the real program."""

import os
import unittest

from e2e_util import (BANNER, CANNOT_CREATE, OUTDIR_NOT_FOUND, PATH_TOO_LONG, UNSUPPORTED,
                      USAGE, console_bytes, generate, run, scratch_dir, touch, unsupported_line)

FOO_LINE = unsupported_line("FOO.DAT")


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

    def check(self, args, body, status, cwd=None, locale=None, shift_jis=False):
        """The run prints the banner, its empty line and `body`, and ends with `status`."""
        done = run(args, cwd or self.work, locale)
        self.assertEqual(done.stdout, console_bytes(BANNER + "\n" + body, shift_jis))
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertEqual(done.stderr, b"")

    def test_option_word(self):
        absolute = os.path.join(self.inp, "FOO.DAT")
        cases = [
            ([], USAGE + "\n", 2),
            (["-x", "in/FOO.DAT"], USAGE + "\n", 2),
            (["-"], USAGE + "\n", 2),
            (["/"], USAGE + "\n", 2),
            (["/x"], USAGE + "\n", 2),
            (["-c"], "\n", 0),                         # no pattern remains
            (["-k"], "\n", 0),
            (["/C", "in/FOO.DAT"], FOO_LINE + "\n", 0),
            (["-kb", "in/FOO.DAT"], FOO_LINE + "\n", 0),
            (["-c", "-k"], "\n", 0),                   # a second option word is the pattern
            ([absolute], FOO_LINE + "\n", 0),          # a long "/" word is a path
            (["/c", absolute], FOO_LINE + "\n", 0),
            (["in/*.DAT", "-c"], OUTDIR_NOT_FOUND + "\n", 1),
        ]
        for args, body, status in cases:
            with self.subTest(args=args):
                self.check(args, body, status)

    def test_pattern_followed_by_an_entry_named_like_the_option(self):
        os.mkdir(os.path.join(self.work, "-c"))
        self.check(["in/FOO.DAT", "-c"], FOO_LINE + "\n", 0)

    def test_output_directory(self):
        # An unsupported archive is never opened: the line shows the directory was accepted.
        accepted = FOO_LINE + "\n"
        not_found = OUTDIR_NOT_FOUND + "\n"
        cases = [
            ("OUT", accepted, 0),
            ("OUT\\", accepted, 0),
            ("OUT/", accepted, 0),
            ("out", accepted, 0),            # found without regard to case, as DOS does
            ("MISSING", not_found, 1),
            ("FILE", accepted, 0),           # an ordinary file passes the test
            ("", not_found, 1),
            ("\\", not_found, 1),
            ("A:", accepted, 0),
            ("A:\\", accepted, 0),
            ("AB:", not_found, 1),
            ("AB:\\", accepted, 0),
            ("OUT\\X:", not_found, 1),
        ]
        for out_dir, body, status in cases:
            with self.subTest(out_dir=out_dir):
                self.check(["-c", "in/FOO.DAT", out_dir], body, status)

    def test_pictures_cannot_be_written_behind_a_file_or_a_drive(self):
        for out_dir in ["FILE", "A:", "A:\\"]:
            with self.subTest(out_dir=out_dir):
                self.check(["-c", "in/TITLE.DAT", out_dir], "TITLE.DAT" + CANNOT_CREATE + "\n", 1)

    def test_pattern_matching_nothing(self):
        for pattern in ["in/*.XYZ", "missing/*.DAT", "A:*.DAT", "in/", "in/FOO"]:
            with self.subTest(pattern=pattern):
                self.check(["-c", pattern], "\n", 0)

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

    def test_default_output_directory_is_the_current_one(self):
        self.check(["-c", "in/TITLE.DAT"], "TITLE.DAT\n\n", 0)
        self.assertTrue(os.path.exists(os.path.join(self.work, "TITLE.bmp")))

    def test_paths_too_long_for_the_host_are_refused(self):
        too_long = PATH_TOO_LONG + "\n"
        self.check(["-c", "d/" * 2100 + "*.DAT"], too_long, 1)
        self.check(["-c", "in/" + "x" * 5000 + ".DAT"], too_long, 1)
        self.check(["-c", "in/FOO.DAT", "d" * 5000], too_long, 1)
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
        self.check(["-c", deep + "/*.DAT"], too_long, 1)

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
    unittest.main()
