"""datvista --list: one tab-separated line per picture as the converter meets
it (checked against the model of expected_bmp), unsupported files listed,
cut-short pictures and damaged archives told, nothing written, no banner."""

import os
import re
import unittest

import convert_support as support
import e2e_util
import expected_bmp

HEADER = b"archive\tpicture\twidth\theight\tbits\tcolours\tpixels\ttable\tstate\n"


def model_lines(name, entry, data):
    """The listing's lines for archive `name` as the model sees its bytes."""
    lines = []
    for pic in expected_bmp.model_pictures(entry, data):
        colours = 16 if pic["bits"] == 4 else 256
        pixel_bytes = (pic["width"] // 2 if pic["bits"] == 4 else pic["width"]) * pic["height"]
        held = (max(0, min(len(data), pic["pixels"] + pixel_bytes) - pic["pixels"]) +
                max(0, min(len(data), pic["clut"] + colours * 2) - pic["clut"]))
        needed = pixel_bytes + colours * 2
        state = "ok" if held == needed else "cut short (%d of %d bytes)" % (held, needed)
        lines.append("%s\t%s\t%d\t%d\t%d\t%d\t0x%x\t0x%x\t%s\n" % (
            name, pic["name"], pic["width"], pic["height"], pic["bits"], colours, pic["pixels"], pic["clut"], state))
    return "".join(lines).encode()


class Listing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "list-")
        cls.manifest = support.generate(os.path.join(cls.work, "in"))

    def archive(self, name):
        with open(os.path.join(self.work, "in", name), "rb") as f:
            return f.read()

    def listing(self, folder, pattern="*.*", prefix=()):
        before = e2e_util.tree(self.work)
        done = e2e_util.run(["--list", os.path.join(folder, pattern)], cwd=self.work, prefix=prefix)
        self.assertEqual(e2e_util.tree(self.work), before, "the listing wrote a file")
        return done

    def test_lists_every_picture_of_the_generated_set(self):
        e2e_util.touch(os.path.join(self.work, "in"), "README.DAT")
        self.addCleanup(os.remove, os.path.join(self.work, "in", "README.DAT"))
        done = self.listing("in", "*.DAT")
        want = HEADER
        for name in sorted(list(self.manifest) + ["README.DAT"]):
            if name == "README.DAT":
                want += b"README.DAT\t\t\t\t\t\t\t\tunsupported\n"
            else:
                want += model_lines(name, self.manifest[name], self.archive(name))
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, want)

    def test_cut_short_pictures_and_damaged_archives_are_told(self):
        cut = os.path.join(self.work, "cut")
        os.makedirs(cut, exist_ok=True)
        cases = {"HITO.DAT": 0, "ITEM.DAT": 3168 + 1000, "MEMO.DAT": 20000, "TITLE.DAT": 10, "SUIRI.DAT": None}
        for name, length in cases.items():
            data = self.archive(name)
            with open(os.path.join(cut, name), "wb") as f:
                f.write(data if length is None else data[:length])
        done = self.listing("cut")
        want = HEADER
        for name in sorted(cases):
            want += model_lines(name, self.manifest[name], self.archive(name)[:cases[name]])
        self.assertEqual(done.stdout, want)
        self.assertEqual(done.returncode, 3)
        told = done.stderr.decode().splitlines()
        self.assertEqual(told, [
            "datvista: cut/HITO.DAT: cut short (0 of 30,950,400 bytes): 780 pictures black",
            "datvista: cut/ITEM.DAT: cut short (4,168 of 88,704 bytes): 1 picture partly black, 26 pictures black",
            # Past its end only each missing entry's TIM header is read: the last at 528,480.
            "datvista: cut/MEMO.DAT: cut short (20,000 of 528,500 bytes): 6 entries missing, 1 picture partly black",
            "datvista: cut/TITLE.DAT: no TIM image found: no pictures",
        ])

    def test_bad_calls_are_refused(self):
        for words in (["--list"], ["--list", "in/*.DAT", "extra"]):
            with self.subTest(words=words):
                done = e2e_util.run(words, cwd=self.work)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertRegex(done.stderr.decode(), r"^datvista: --list takes one pattern")

    def test_an_archive_that_cannot_be_opened_ends_the_listing(self):
        locked = os.path.join(self.work, "locked")
        os.makedirs(locked, exist_ok=True)
        path = os.path.join(locked, "BG.DAT")
        with open(path, "wb") as f:
            f.write(b"\0" * 16)
        os.chmod(path, 0)
        self.addCleanup(os.chmod, path, 0o644)
        for folder in (self.work, locked):
            os.chmod(folder, 0o755)  # others may look in and find the archive
        done = self.listing("locked", prefix=e2e_util.without_root([self.work, locked]))
        self.assertEqual((done.returncode, done.stdout), (1, HEADER))
        self.assertEqual(done.stderr, e2e_util.error_line("locked/BG.DAT", 13))

    def test_no_match_is_told_and_ends_normally(self):
        done = self.listing("in", "*.XYZ")
        self.assertEqual((done.returncode, done.stdout), (0, HEADER))
        self.assertRegex(done.stderr.decode(), r"^datvista: in/\*\.XYZ: no matching file")


if __name__ == "__main__":
    e2e_util.main()
