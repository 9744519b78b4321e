"""datvista --list: one tab-separated line per picture as the converter meets
it (checked against the model of expected_bmp), with the archive's path; one
line for each file that gives no picture (unsupported, no TIM image, cannot be
opened, which does not end the listing); the same rows as JSON Lines;
cut-short pictures, damaged archives and names that are no file told, nothing
written, no banner."""

import json
import os
import unittest

import convert_support as support
import e2e_util
import expected_bmp

FIELDS = ["archive", "picture", "width", "height", "bits", "colours", "pixels", "table", "state", "path"]
HEADER = ("\t".join(FIELDS) + "\n").encode()


def file_line(name, state, path):
    return ("%s\t\t\t\t\t\t\t\t%s\t%s\n" % (name, state, path)).encode()


def as_json(tsv):
    """The JSON objects that the rows of a tab-separated listing stand for."""
    rows = []
    for line in tsv.decode().splitlines()[1:]:
        values = line.split("\t")
        row = dict(zip(FIELDS, values))
        for field in FIELDS[1:8]:
            if row[field] == "":
                row[field] = None
            elif field != "picture":
                row[field] = int(row[field], 16 if field in ("pixels", "table") else 10)
        rows.append(row)
    return rows


def model_lines(name, entry, data, path):
    """The listing's lines for archive `name` at `path` as the model sees its bytes."""
    lines = []
    for pic in expected_bmp.model_pictures(entry, data):
        colours = 16 if pic["bits"] == 4 else 256
        pixel_bytes = (pic["width"] // 2 if pic["bits"] == 4 else pic["width"]) * pic["height"]
        held = (max(0, min(len(data), pic["pixels"] + pixel_bytes) - pic["pixels"]) +
                max(0, min(len(data), pic["clut"] + colours * 2) - pic["clut"]))
        needed = pixel_bytes + colours * 2
        state = "ok" if held == needed else "cut short (%d of %d bytes)" % (held, needed)
        lines.append("%s\t%s\t%d\t%d\t%d\t%d\t0x%x\t0x%x\t%s\t%s\n" % (
            name, pic["name"], pic["width"], pic["height"], pic["bits"], colours, pic["pixels"], pic["clut"], state,
            path))
    return "".join(lines).encode()


class Listing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "list-")
        cls.manifest = support.generate(os.path.join(cls.work, "in"))

    def archive(self, name):
        with open(os.path.join(self.work, "in", name), "rb") as f:
            return f.read()

    def listing(self, folder, pattern="*.*", prefix=(), json_lines=False):
        before = e2e_util.tree(self.work)
        words = ["--list", "--json"] if json_lines else ["--list"]
        done = e2e_util.run(words + [os.path.join(folder, pattern)], cwd=self.work, prefix=prefix)
        self.assertEqual(e2e_util.tree(self.work), before, "the listing wrote a file")
        return done

    def test_lists_every_picture_of_the_generated_set(self):
        e2e_util.touch(os.path.join(self.work, "in"), "README.DAT")
        self.addCleanup(os.remove, os.path.join(self.work, "in", "README.DAT"))
        done = self.listing("in", "*.DAT")
        want = HEADER
        for name in sorted(list(self.manifest) + ["README.DAT"]):
            if name == "README.DAT":
                want += file_line(name, "unsupported", "in/README.DAT")
            else:
                want += model_lines(name, self.manifest[name], self.archive(name), "in/" + name)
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
            if name == "TITLE.DAT":
                want += file_line(name, "no TIM image found", "cut/TITLE.DAT")
            else:
                want += model_lines(name, self.manifest[name], self.archive(name)[:cases[name]], "cut/" + name)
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
        for words in (["--list"], ["--list", "--json"], ["--list", "in/*.DAT", "extra"]):
            with self.subTest(words=words):
                done = e2e_util.run(words, cwd=self.work)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertRegex(done.stderr.decode(), r"^datvista: --list takes one pattern")
        # The shell expanded the pattern: the command as it was meant.
        done = e2e_util.run(["--list", "in/HITO.DAT", "in/ITEM.DAT"], cwd=self.work)
        self.assertEqual(done.stderr, b"datvista: --list takes one pattern: 2 names given; quote the pattern: "
                         b"datvista --list 'in/*.DAT'\n")

    def test_every_kind_of_file_has_its_rows_and_an_unreadable_one_does_not_end_the_listing(self):
        # BG whole, HITO cut short, a TITLE without a TIM, a file no layout
        # reads, a MEMO that cannot be opened; the listing goes on to SUIRI.
        kinds = os.path.join(self.work, "kinds")
        os.makedirs(kinds, exist_ok=True)
        for name, length in (("BG.DAT", None), ("HITO.DAT", 1000), ("SUIRI.DAT", None), ("TITLE.DAT", 10)):
            with open(os.path.join(kinds, name), "wb") as f:
                data = self.archive(name)
                f.write(data if length is None else data[:length])
        e2e_util.touch(kinds, "CAST.DAT")
        locked = os.path.join(kinds, "MEMO.DAT")
        with open(locked, "wb") as f:
            f.write(self.archive("MEMO.DAT"))
        os.chmod(locked, 0)
        self.addCleanup(os.chmod, locked, 0o644)
        for folder in (self.work, kinds):
            os.chmod(folder, 0o755)  # others may look in and find the archive
        prefix = e2e_util.without_root([self.work, kinds])
        done = self.listing("kinds", "*.DAT", prefix=prefix)
        want = HEADER
        want += model_lines("BG.DAT", self.manifest["BG.DAT"], self.archive("BG.DAT"), "kinds/BG.DAT")
        want += file_line("CAST.DAT", "unsupported", "kinds/CAST.DAT")
        want += model_lines("HITO.DAT", self.manifest["HITO.DAT"], self.archive("HITO.DAT")[:1000], "kinds/HITO.DAT")
        want += file_line("MEMO.DAT", "cannot be opened: Permission denied", "kinds/MEMO.DAT")
        want += model_lines("SUIRI.DAT", self.manifest["SUIRI.DAT"], self.archive("SUIRI.DAT"), "kinds/SUIRI.DAT")
        want += file_line("TITLE.DAT", "no TIM image found", "kinds/TITLE.DAT")
        self.assertEqual(done.stdout, want)
        self.assertEqual(done.returncode, 1, "an archive not read outweighs the damage")
        self.assertEqual(done.stderr.decode().splitlines(), [
            "datvista: kinds/HITO.DAT: cut short (1,000 of 30,950,400 bytes): 2 pictures partly black, 778 pictures black",
            "datvista: kinds/MEMO.DAT: Permission denied",
            "datvista: kinds/TITLE.DAT: no TIM image found: no pictures",
        ])
        # The same rows as JSON Lines: one object a line, the header's fields.
        done_json = self.listing("kinds", "*.DAT", prefix=prefix, json_lines=True)
        self.assertEqual((done_json.returncode, done_json.stderr), (done.returncode, done.stderr))
        lines = done_json.stdout.decode("utf-8").splitlines()
        self.assertEqual([json.loads(line) for line in lines], as_json(done.stdout))
        self.assertTrue(all(list(json.loads(line)) == FIELDS for line in lines), "the header's fields, in its order")

    def test_names_that_are_no_file_are_told_and_skipped(self):
        # A dangling link, a link loop and a FIFO among the matches; a folder
        # that matches is not told.
        odd = os.path.join(self.work, "odd")
        os.makedirs(odd, exist_ok=True)
        with open(os.path.join(odd, "ITEM.DAT"), "wb") as f:
            f.write(self.archive("ITEM.DAT"))
        os.symlink("missing.DAT", os.path.join(odd, "JUKE.DAT"))
        os.symlink("LOOP.DAT", os.path.join(odd, "LOOP.DAT"))
        os.mkfifo(os.path.join(odd, "PIPE.DAT"))
        os.mkdir(os.path.join(odd, "SAVES.DAT"))
        done = self.listing("odd", "*.DAT")
        self.assertEqual(done.stdout, HEADER + model_lines("ITEM.DAT", self.manifest["ITEM.DAT"],
                                                           self.archive("ITEM.DAT"), "odd/ITEM.DAT"))
        self.assertEqual(done.stderr.decode().splitlines(), [
            "datvista: odd/JUKE.DAT: dangling link: skipped",
            "datvista: odd/LOOP.DAT: link loop: skipped",
            "datvista: odd/PIPE.DAT: not a regular file (FIFO): skipped",
        ])
        self.assertEqual(done.returncode, 3, "as for damage")

    def test_names_in_json_stay_json(self):
        # A name with a quote, a control character and a byte that is no
        # UTF-8: valid JSON, the name shown as the listing shows it.
        strange = os.path.join(self.work, "strange")
        os.makedirs(strange, exist_ok=True)
        name = b'A"b\x1b\xff.DAT'
        with open(os.path.join(strange.encode(), name), "wb"):
            pass
        done = self.listing("strange", "*.DAT", json_lines=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        row = json.loads(done.stdout.decode("utf-8"))
        self.assertEqual((row["archive"], row["state"], row["path"]),
                         ('A"b??.DAT', "unsupported", 'strange/A"b??.DAT'))

    def test_no_match_is_told_and_ends_normally(self):
        done = self.listing("in", "*.XYZ")
        self.assertEqual((done.returncode, done.stdout), (0, HEADER))
        self.assertRegex(done.stderr.decode(), r"^datvista: in/\*\.XYZ: no matching file")


if __name__ == "__main__":
    e2e_util.main()
