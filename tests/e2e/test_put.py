"""datvista --put: the pictures -c writes, put back unedited, give the
archives byte for byte (the generated set, cut-short archives, TIMs built
here); an edited picture of each layout comes back exactly as edited and
leaves every other picture alone; files the archive cannot take are refused,
each with its line, and then nothing is written; the copies are made whole
or not at all (a full folder, a signal, a link planted where a copy goes)."""

import errno
import os
import resource
import shutil
import signal
import struct
import subprocess
import time
import unittest
import zlib

import convert_support
import e2e_util
import put_support as support
import test_convert_truncated
from test_frames import Mounts
from put_support import Image, archive_line, put, put_stdout, read, refused_stderr, write


def names_in(folder):
    return sorted(os.listdir(folder))


class Identity(unittest.TestCase):
    """Nothing edited: the copies are the archives."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-")
        cls.manifest = convert_support.generate(os.path.join(cls.work, "in"))

    def check_identity(self, folder, names, damaged=(), pattern="*.*"):
        """-c of folder/PATTERN into pics, then --put from pics into out: each
        archive comes back as it was."""
        support.convert(self.work, folder + "/" + pattern, "pics")
        out = os.path.join(self.work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        done = put(self.work, folder + "/" + pattern, "pics", "out")
        self.assertEqual(done.returncode, 3 if damaged else 0, done.stderr)
        self.assertEqual([line.split(": ")[1] for line in done.stderr.decode().splitlines()],
                         [os.path.join(folder, n) for n in damaged], "only the damage is told")
        self.assertEqual(names_in(out), sorted(names))
        for name in names:
            self.assertEqual(read(os.path.join(out, name)), read(os.path.join(self.work, folder, name)), name)
        return done

    def test_every_archive_of_the_generated_set_comes_back_byte_for_byte(self):
        e2e_util.touch(os.path.join(self.work, "in"), "README.DAT")
        self.addCleanup(os.remove, os.path.join(self.work, "in", "README.DAT"))
        names = sorted(self.manifest)
        done = self.check_identity("in", names, pattern="*.DAT")
        pictures = {n: len(self.manifest[n]["pictures"]) for n in names}
        lines = [e2e_util.unsupported_line("README.DAT").encode() if n == "README.DAT" else
                 archive_line(n, "%d file%s: nothing changed" % (pictures[n], "" if pictures[n] == 1 else "s"))
                 for n in sorted(names + ["README.DAT"])]
        self.assertEqual(done.stdout, put_stdout(lines))

    def test_cut_short_archives_stay_as_short(self):
        for name, what, length in test_convert_truncated.cut_cases(self.manifest):
            with self.subTest(archive=name, cut=what):
                folder = os.path.join(self.work, "cut")
                shutil.rmtree(folder, ignore_errors=True)
                os.mkdir(folder)
                write(os.path.join(folder, name), read(os.path.join(self.work, "in", name))[:length])
                self.check_identity("cut", [name], damaged=[name])

    def test_tims_built_by_hand(self):
        # The kinds a game's own TIMs hold that the generator's do not all
        # show: an odd height, a 4-bit row of 12 pixels (its BMP row padded
        # to 8 bytes), black with and without bit 15, semi-transparent
        # colours, several tables over one set of pixels.
        special = (0x0000, 0x8000, 0x7FFF, 0xFFFF, 0x8421, 0x0421)
        title = support.tim(8, 7, 5, 1, 1, special)
        pair_first = support.tim(8, 21, 9, 2, 2, special)
        pair_second = support.tim(4, 3, 11, 3, 3, special)
        folder = os.path.join(self.work, "tims")
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, "TITLE.DAT"), title)
        bj = bytearray(154144 + len(pair_second))
        bj[:len(pair_first)] = pair_first
        bj[154144:] = pair_second
        write(os.path.join(folder, "BJ.DAT"), bytes(bj))
        self.check_identity("tims", ["BJ.DAT", "TITLE.DAT"])
        self.assertEqual(names_in(os.path.join(self.work, "pics")),
                         ["BJ00.bmp", "BJ01.bmp", "BJ02.bmp", "BJ03.bmp", "BJ04.bmp", "TITLE.bmp"])


@unittest.skipUnless(Image, "python3-pil is not installed")
class Edits(unittest.TestCase):
    """One edited picture per layout, saved as an editor saves it; the
    copy, converted again, shows it exactly and every other picture as it
    was."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-")
        cls.manifest = convert_support.generate(os.path.join(cls.work, "in"),
                                                "BG.DAT,ITEM.DAT,HITO.DAT,TEL.DAT,JUKE.DAT")
        support.convert(cls.work, "in/*.DAT", "pics")

    def setUp(self):
        self.edited = os.path.join(self.work, "edited")
        shutil.rmtree(self.edited, ignore_errors=True)
        os.mkdir(self.edited)
        self.out = os.path.join(self.work, "out")
        shutil.rmtree(self.out, ignore_errors=True)
        os.mkdir(self.out)

    def original(self, name):
        return os.path.join(self.work, "pics", name)

    def put_back(self, files, summaries):
        """--put of `files` (names in self.edited) over the archives; each
        archive's summary as given, or "nothing changed"; then -c of the copies."""
        done = put(self.work, "in/*.DAT", "edited", "out")
        self.assertEqual(done.stderr, b"")
        self.assertEqual(done.returncode, 0)
        lines = []
        for name in sorted(self.manifest):
            count = sum(1 for f in files if f.startswith(name[:6].split(".")[0]))
            default = "%s: nothing changed" % ("no files" if count == 0 else "%d file%s" % (count, "" if count == 1 else "s"))
            lines.append(archive_line(name, summaries.get(name, default)))
        self.assertEqual(done.stdout, put_stdout(lines))
        support.convert(self.work, "out/*.DAT", "again")
        return os.path.join(self.work, "again")

    def check_others_alone(self, again, changed):
        for name in names_in(os.path.join(self.work, "pics")):
            if name not in changed:
                self.assertEqual(read(os.path.join(again, name)), read(self.original(name)), name)

    def check_round_trip(self, file, archive, summary, want=None):
        """--put of the one edited `file`: converted again, its picture shows
        `want` (by default the file's own colours), and every other picture is
        as it was."""
        picture = file[:-4] + ".bmp"
        again = self.put_back([file], {archive: summary})
        edited = support.colours(os.path.join(self.edited, file))
        self.assertEqual(support.colours(os.path.join(again, picture)), want or edited)
        self.check_others_alone(again, {picture})

    def test_pixels_of_a_raw_8bit_picture_in_an_indexed_bmp(self):
        with Image.open(self.original("BG0a.bmp")) as image:
            image.paste(3, (100, 10, 300, 30))  # rows 10 to 29: whole pairs
            image.save(os.path.join(self.edited, "BG0a.bmp"))
        self.check_round_trip("BG0a.bmp", "BG.DAT", "1 file: 1 picture replaced")

    def test_colour_table_of_a_4bit_picture(self):
        # Colours the table can hold exactly, and one made black, which
        # keeps bit 15 set so that it stays visible.
        new = {2: (widen(31), widen(0), widen(7)), 5: (widen(1), widen(30), widen(12)), 7: (0, 0, 0)}
        with Image.open(self.original("ITEM03.bmp")) as image:
            palette = image.getpalette()
            for entry, rgb in new.items():
                palette[3 * entry:3 * entry + 3] = rgb
            image.putpalette(palette)
            image.save(os.path.join(self.edited, "ITEM03.bmp"))
        self.check_round_trip("ITEM03.bmp", "ITEM.DAT", "1 file: 1 picture replaced, 1 colour table (3 entries) changed")
        table = self.manifest["ITEM.DAT"]["pictures"][3]["clut"]
        word = struct.unpack_from("<H", read(os.path.join(self.out, "ITEM.DAT")), table + 2 * 7)[0]
        self.assertEqual(word, 0x8000)

    def test_colour_file_of_the_second_picture_of_a_record(self):
        # HITO05 as an RGB PNG, redrawn in a colour of its table; HITO04
        # shares the table and stays as it was.
        with Image.open(self.original("HITO05.bmp")) as image:
            colour = tuple(image.getpalette()[3 * 9:3 * 9 + 3])
            rgb = image.convert("RGB")
        rgb.paste(colour, (20, 40, 120, 60))
        rgb.save(os.path.join(self.edited, "HITO05.png"))
        self.check_round_trip("HITO05.png", "HITO.DAT", "1 file: 1 picture replaced")

    def test_native_height_file_of_a_tim_picture(self):
        # TEL02: a 4-bit TIM of an odd height (31 rows), as an indexed PNG of
        # the archive's own height.
        with Image.open(self.original("TEL02.bmp")) as image:
            native = support.halved(image)
        native.paste(1, (0, 0, 40, 31))
        native.save(os.path.join(self.edited, "TEL02.png"))
        self.check_round_trip("TEL02.png", "TEL.DAT", "1 file: 1 picture replaced",
                              support.doubled(*support.colours(os.path.join(self.edited, "TEL02.png"))))

    def test_pixels_shared_by_the_tables_of_a_tim(self):
        # JUKE's three tables show one set of pixels: an edit of JUKE00 with
        # JUKE01 there unchanged is taken, and both show the new pixels.
        with Image.open(self.original("JUKE00.bmp")) as image:
            image.paste(2, (10, 10, 30, 20))
            image.save(os.path.join(self.edited, "JUKE00.bmp"))
            pixels = list(image.getdata())
        shutil.copy(self.original("JUKE01.bmp"), self.edited)
        again = self.put_back(["JUKE00.bmp", "JUKE01.bmp"], {
            "JUKE.DAT": "2 files: 1 picture replaced; JUKE01.bmp and JUKE02.bmp change with it"})
        for name in ("JUKE00.bmp", "JUKE01.bmp", "JUKE02.bmp"):
            with Image.open(os.path.join(again, name)) as image:
                self.assertEqual(list(image.getdata()), pixels, name)
        self.check_others_alone(again, {"JUKE00.bmp", "JUKE01.bmp", "JUKE02.bmp"})

    def test_a_colour_file_beside_an_indexed_file_that_changes_their_table(self):
        # HITO00's indexed file changes a colour of the table HITO01 shares:
        # one that HITO01 shows and that no other entry holds.
        with Image.open(self.original("HITO01.bmp")) as image:
            unchanged = image.convert("RGB")
            used = set(image.getdata())
        with Image.open(self.original("HITO00.bmp")) as image:
            palette = image.getpalette()
            table = [tuple(palette[3 * i:3 * i + 3]) for i in range(256)]
            entry = next(e for e in range(3, 256) if e in used and table.count(table[e]) == 1)
            old = table[entry]
            palette[3 * entry:3 * entry + 3] = (widen(3), widen(29), widen(17))
            image.putpalette(palette)
            image.save(os.path.join(self.edited, "HITO00.bmp"))
        # The colour file as -c wrote it: the table's change wins, as it
        # does over an unchanged indexed file.
        unchanged.save(os.path.join(self.edited, "HITO01.png"))
        again = self.put_back(["HITO00.bmp", "HITO01.png"], {
            "HITO.DAT": "2 files: 1 picture replaced, 1 colour table (1 entry) changed; HITO01.bmp changes with it"})
        with Image.open(os.path.join(again, "HITO01.bmp")) as image, Image.open(self.original("HITO01.bmp")) as was:
            self.assertEqual(list(image.getdata()), list(was.getdata()), "the same indexes")
        # An edited colour file that still shows the old colour where the
        # table changes it: that colour takes an entry that only repeated
        # another (both pictures have their files), and both show what their
        # files show.
        unchanged.paste(table[0], (0, 0, 2, 2))
        unchanged.save(os.path.join(self.edited, "HITO01.png"))
        again = self.put_back(["HITO00.bmp", "HITO01.png"], {
            "HITO.DAT": "2 files: 2 pictures replaced, 1 colour table (2 entries) changed"})
        for name in ("HITO00.bmp", "HITO01.png"):
            self.assertEqual(support.colours(os.path.join(again, name[:-4] + ".bmp")),
                             support.colours(os.path.join(self.edited, name)), name)
        self.check_others_alone(again, {"HITO00.bmp", "HITO01.bmp"})


def widen(v):
    return support.widen(v)


@unittest.skipUnless(Image, "python3-pil is not installed")
class Refusals(unittest.TestCase):
    maxDiff = None
    """Each file refused with its reason; nothing is written."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-")
        cls.manifest = convert_support.generate(os.path.join(cls.work, "in"), "BG.DAT,ITEM.DAT,HITO.DAT,JUKE.DAT")
        support.convert(cls.work, "in/*.DAT", "pics")
        os.mkdir(os.path.join(cls.work, "out"))

    def original(self, name):
        return os.path.join(self.work, "pics", name)

    def image(self, name):
        return Image.open(self.original(name))

    def put_files(self, files):
        """--put of `files` (name: bytes) alone in a fresh picture folder."""
        support.fresh_folder(self.work, "edited", files)
        return put(self.work, "in/*.DAT", "edited", "out")

    def check_refused(self, files, problems):
        """The run with `files` refuses with `problems`, in order, and writes nothing."""
        done = self.put_files(files)
        self.assertEqual(done.stderr.decode(), refused_stderr(["edited/" + p for p in problems]).decode())
        self.assertEqual(done.returncode, 1)
        self.assertEqual(names_in(os.path.join(self.work, "out")), [], "nothing written")

    def saved(self, image, kind="BMP"):
        path = os.path.join(self.work, "saved." + kind.lower())
        image.save(path, kind)
        return read(path)

    def test_refusals(self):
        bmp = read(self.original("BG00.bmp"))
        rle = bytearray(bmp)
        rle[30] = 1  # BI_RLE8
        two_bits = bytearray(bmp)
        two_bits[28] = 2
        with self.image("BG00.bmp") as image:
            small = self.saved(image.resize((64, 28)))
            rows = image.copy()
            rows.putpixel((5, 7), (rows.getpixel((5, 7)) + 1) % 256)
            differing_rows = self.saved(rows)
            unknown = image.convert("RGB")
            unknown.putpixel((8, 4), (1, 2, 3))
            unknown.putpixel((8, 5), (1, 2, 3))
            unknown_colour = self.saved(unknown, "PNG")
        new = (widen(3), widen(29), widen(17))
        with self.image("HITO00.bmp") as image:
            painted = image.convert("RGB")
            painted.paste(new, (8, 4, 10, 6))
            new_colour = self.saved(painted, "PNG")
        with self.image("ITEM00.bmp") as image:
            sixteen = image.copy()
            # An 8-bit file of 256 colours, as editors save a 16-colour one,
            # with a pixel of a colour past the 16: every entry is in use.
            palette = sixteen.getpalette()
            sixteen.putpalette(palette + [0] * (768 - len(palette)))
            sixteen.putpixel((3, 0), 16)
            sixteen.putpixel((3, 1), 16)
            index_16 = self.saved(sixteen)
        no_entry = ("ITEM00.bmp: pixel (3, 0) is #000000, a colour the picture's colour table does not hold, and no "
                    "entry is free for it (1 new colour, 0 free entries): its pixels use the others; use colours the "
                    "table holds, or keep the palette's order to change entries in place")
        cases = [
            ("size", {"BG00.bmp": small},
             ["BG00.bmp: is 64 x 28: this picture takes 640 x 288 (as converted, each row twice) or 640 x 144"]),
            ("depth", {"BG00.bmp": bytes(two_bits)},
             ["BG00.bmp: 2-bit BMP: 1-, 4- and 8-bit indexed and 16-, 24- and 32-bit colour BMPs are read"]),
            ("a colour no entry is free for", {"ITEM00.bmp": index_16}, [no_entry]),
            ("a colour no entry of a shared table is free for", {"HITO00.png": new_colour},
             ["HITO00.png: pixel (8, 4) is #%02x%02x%02x, a colour the picture's colour table does not hold, and no entry "
              "is free for it (1 new colour, 0 free entries): the table is shared with HITO01.bmp, whose pixels use "
              "the other entries; keep the palette's order to change entries in place (HITO01.bmp then shows the "
              "change too), or use colours the table holds, or give the file of HITO01.bmp too, so that entries "
              "that repeat others can be freed" % new]),
            ("rows of a pair differ", {"BG00.bmp": differing_rows},
             ["BG00.bmp: row 7 differs from row 6: in a 640 x 288 picture each pair of rows must be alike "
              "(a 640 x 144 one is taken too)"]),
            ("ambiguous names", {"BG00.bmp": bmp, "BG00.png": unknown_colour},
             ["BG00.bmp: BG00.png is there too: keep one of the two"]),
            ("names that differ in case only", {"BG00.bmp": bmp, "bg00.bmp": bmp},
             ["BG00.bmp: bg00.bmp is there too: keep one of the two"]),
            ("a compressed BMP", {"BG00.bmp": bytes(rle)},
             ["BG00.bmp: RLE-compressed BMP (RLE8): save it uncompressed (GIMP: untick Run-Length Encoded in its "
              "BMP export; ImageMagick: -compress None)"]),
            ("a truncated file", {"BG00.bmp": bmp[:len(bmp) // 2]},
             ["BG00.bmp: truncated BMP: its pixels end at byte %d, the file has %d" % (len(bmp), len(bmp) // 2)]),
            ("neither BMP nor PNG", {"BG00.bmp": b"GIF89a" + bytes(100)},
             ["BG00.bmp: neither a BMP nor a PNG file"]),
            ("a corrupt PNG", {"BG00.png": unknown_colour[:40] + bytes(8) + unknown_colour[48:]},
             None),
            ("each problem its line", {"BG00.bmp": small, "ITEM00.bmp": index_16},
             ["BG00.bmp: is 64 x 28: this picture takes 640 x 288 (as converted, each row twice) or 640 x 144",
              no_entry]),
        ]
        for what, files, problems in cases:
            with self.subTest(what):
                if problems is None:
                    problems = ["BG00.png: " + self.corrupt_png_reason(files)]
                self.check_refused(files, problems)

    def corrupt_png_reason(self, files):
        """The reason a corrupt PNG is refused with: libpng's words, whatever
        its version says; it must name what is wrong."""
        line = self.put_files(files).stderr.decode().splitlines()[0]
        self.assertTrue(line.startswith("datvista: edited/BG00.png: "), line)
        reason = line[len("datvista: edited/BG00.png: "):]
        self.assertRegex(reason, r"(?i)png|crc|chunk")
        return reason

    def test_files_of_shared_bytes_that_disagree(self):
        # JUKE's tables share pixels: JUKE00 and JUKE01 both redraw columns
        # 20 to 29 of rows 5 to 9, in different indexes.
        with self.image("JUKE00.bmp") as image:
            was = image.copy()
            image.paste(2, (10, 10, 30, 20))
            juke00 = self.saved(image)
        with self.image("JUKE01.bmp") as image:
            image.paste(3, (20, 10, 30, 20))
            juke01 = self.saved(image)
        # The first byte where both change a pixel: one neither file leaves.
        row, x = next((r, x) for r in range(5, 10) for x in range(20, 30) if was.getpixel((x, 2 * r)) not in (2, 3))
        first = self.manifest["JUKE.DAT"]["pictures"][0]["pixels"] + row * 66 + x // 2
        # HITO's two pictures share a table: both files change colour 1.
        with self.image("HITO00.bmp") as image:
            palette = image.getpalette()
            palette[3:6] = (widen(1), widen(2), widen(3))
            image.putpalette(palette)
            hito00 = self.saved(image)
            palette[3:6] = (widen(4), widen(5), widen(6))
            image.putpalette(palette)
            hito01 = self.saved(image.crop((0, 0, 256, 256)))
        table = self.manifest["HITO.DAT"]["pictures"][0]["clut"]
        message = "%s: disagrees with %s on the %s their pictures share (byte 0x%x of %s): both change it, to different values"
        self.check_refused(
            {"JUKE00.bmp": juke00, "JUKE01.bmp": juke01, "HITO00.bmp": hito00, "HITO01.bmp": hito01},
            [message % ("HITO00.bmp", "HITO01.bmp", "colour table", table + 2, "HITO.DAT"),
             message % ("HITO01.bmp", "HITO00.bmp", "colour table", table + 2, "HITO.DAT"),
             message % ("JUKE00.bmp", "JUKE01.bmp", "pixels", first, "JUKE.DAT"),
             message % ("JUKE01.bmp", "JUKE00.bmp", "pixels", first, "JUKE.DAT")])

    def test_an_edit_past_the_end_of_a_cut_short_archive(self):
        folder = os.path.join(self.work, "cut")
        os.makedirs(folder, exist_ok=True)
        item = read(os.path.join(self.work, "in", "ITEM.DAT"))
        record = self.manifest["ITEM.DAT"]["record_size"]
        write(os.path.join(folder, "ITEM.DAT"), item[:record + 32 + 56 * 10])  # record 1 to its row 10
        support.convert(self.work, "cut/ITEM.DAT", "cutpics")
        with Image.open(os.path.join(self.work, "cutpics", "ITEM01.bmp")) as image:
            image.paste(4, (0, 40, 112, 42))  # row 20 of the archive's own rows
            edited = self.saved(image)
        edited_dir = os.path.join(self.work, "edited")
        shutil.rmtree(edited_dir, ignore_errors=True)
        os.mkdir(edited_dir)
        write(os.path.join(edited_dir, "ITEM01.bmp"), edited)
        done = put(self.work, "cut/ITEM.DAT", "edited", "out")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"datvista: edited/ITEM01.bmp: pixel (0, 40) is changed, but the archive ends before it "
                      b"(it holds 560 of the picture's 3136 pixel bytes)\n", done.stderr)
        self.assertEqual(names_in(os.path.join(self.work, "out")), [])


class Arguments(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "put-")
        e2e_util.generate(os.path.join(self.work, "in"), ["ITEM.DAT"])
        for folder in ("pics", "out"):
            os.mkdir(os.path.join(self.work, folder))
        e2e_util.touch(self.work, "file")

    def test_bad_arguments_give_the_usage_line(self):
        cases = [
            (["--put"], b""),
            (["--put", "in/*.DAT"], b""),
            (["--put", "in/*.DAT", "pics"], b""),
            (["--put", "in/*.DAT", "nowhere", "out"], e2e_util.no_such("nowhere")),
            (["--put", "in/*.DAT", "pics", "nowhere/"], e2e_util.no_such("nowhere/")),
            (["--put", "in/*.DAT", "pics", "file"], e2e_util.error_line("file", errno.ENOTDIR)),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                done = e2e_util.run(args, self.work)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr, first + support.USAGE_LINE)
                self.assertEqual(names_in(os.path.join(self.work, "out")), [])
        # A pattern the shell expanded: the command as it was meant.
        done = e2e_util.run(["--put", "in/ITEM.DAT", "in/IT.DAT", "pics", "out"], self.work)
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr, b"datvista: --put takes a pattern and two folders: 2 names given; "
                         b"quote the pattern: datvista --put 'in/IT*.DAT' pics out\n")

    def test_the_copies_never_replace_an_archive(self):
        item = read(os.path.join(self.work, "in", "ITEM.DAT"))
        link = os.path.join(self.work, "out", "ITEM.DAT")
        cases = [
            ("the archive's own folder", "in", "in: is the folder in/ITEM.DAT is read from: the copies go to another folder"),
            ("a link to the archive", "out", "out/ITEM.DAT: is the archive in/ITEM.DAT: its copy would replace it"),
        ]
        os.symlink(os.path.join("..", "in", "ITEM.DAT"), link)
        for what, out, problem in cases:
            with self.subTest(what):
                done = put(self.work, "in/ITEM.DAT", "pics", out)
                self.assertEqual(done.stderr, refused_stderr([problem]))
                self.assertEqual(done.returncode, 1)
                self.assertEqual(read(os.path.join(self.work, "in", "ITEM.DAT")), item)
                self.assertEqual(names_in(os.path.join(self.work, "in")), ["ITEM.DAT", "manifest.json"])
                self.assertTrue(os.path.islink(link))

    def test_a_link_planted_where_a_copy_goes_is_replaced(self):
        victim = os.path.join(self.work, "victim")
        write(victim, b"keep me")
        os.symlink(victim, os.path.join(self.work, "out", "ITEM.DAT"))
        done = put(self.work, "in/ITEM.DAT", "pics", "out")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, put_stdout([archive_line("ITEM.DAT", "no files: nothing changed")]))
        self.assertEqual(read(victim), b"keep me")
        self.assertFalse(os.path.islink(os.path.join(self.work, "out", "ITEM.DAT")))
        self.assertEqual(read(os.path.join(self.work, "out", "ITEM.DAT")), read(os.path.join(self.work, "in", "ITEM.DAT")))


@unittest.skipUnless(Image, "python3-pil is not installed")
class PictureNames(unittest.TestCase):
    """A picture's file is found without regard to letter case; a file that
    names no picture is told, and nothing is written."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-")
        convert_support.generate(os.path.join(cls.work, "in"), "HITO.DAT,ITEM.DAT,MEMO.DAT")
        support.convert(cls.work, "in/*.DAT", "pics")

    def folder_of(self, files):
        support.fresh_folder(self.work, "edited", files)
        support.fresh_folder(self.work, "out")

    def edited(self, name, kind="BMP"):
        with Image.open(os.path.join(self.work, "pics", name)) as image:
            image.paste(1, (0, 0, 8, 8))
            path = os.path.join(self.work, "saved")
            image.save(path, kind)
        return read(path)

    def test_names_match_without_regard_to_case(self):
        self.folder_of({"memo05.bmp": self.edited("MEMO05.bmp"), "ITEM03.PNG": self.edited("ITEM03.bmp", "PNG")})
        done = put(self.work, "in/*.DAT", "edited", "out")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, put_stdout([
            archive_line("HITO.DAT", "no files: nothing changed"),
            archive_line("ITEM.DAT", "1 file: 1 picture replaced"),
            archive_line("MEMO.DAT", "1 file: 1 picture replaced; MEMO06.bmp changes with it")]))

    def test_files_that_name_no_picture_are_told_and_nothing_is_written(self):
        hito = self.edited("HITO00.bmp")
        self.folder_of({"HITO00-edited.bmp": hito, "MEMO05.bmp.png": hito, "HITO00.xcf": b"gimp", "HITO.txt": b"notes",
                        ".HITO00.bmp": hito, "BG00.bmp": hito, "notes.png": hito, "MEMO03.bmp": self.edited("MEMO03.bmp")})
        done = put(self.work, "in/*.DAT", "edited", "out")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "".join("datvista: %s\n" % line for line in [
            "edited/HITO00-edited.bmp: no picture of that name in HITO.DAT (HITO00.bmp?)",
            "edited/HITO00.xcf: not read: the file of HITO00 is HITO00.bmp or HITO00.png (BMP or PNG)",
            "edited/MEMO05.bmp.png: no picture of that name in MEMO.DAT (MEMO05.png?)",
            "edited: 2 files name no picture of an archive the pattern matched, not read: BG00.bmp and notes.png",
            "--put: 3 problems: no archive written"]))
        self.assertEqual(done.stdout, put_stdout([
            archive_line("HITO.DAT", "no files: nothing written"), archive_line("ITEM.DAT", "no files: nothing written"),
            archive_line("MEMO.DAT", "1 file: nothing written")]))
        self.assertEqual(names_in(os.path.join(self.work, "out")), [])

    def test_files_of_no_archive_the_pattern_matched_are_told_once(self):
        self.folder_of({"HITO00.bmp": self.edited("HITO00.bmp"), "MEMO03.bmp": b"x", "MEMO05.png": b"x", "ITEM00.bmp": b"x"})
        done = put(self.work, "in/HITO.DAT", "edited", "out")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, b"datvista: edited: 3 files name no picture of an archive the pattern matched, "
                                      b"not read: ITEM00.bmp, MEMO03.bmp and MEMO05.png\n")
        self.assertEqual(done.stdout, put_stdout([archive_line("HITO.DAT", "1 file: 1 picture replaced")]))

    def test_folders_are_found_as_the_output_folder_of_c_is(self):
        os.makedirs(os.path.join(self.work, "Touched"), exist_ok=True)
        write(os.path.join(self.work, "Touched", "ITEM03.bmp"), self.edited("ITEM03.bmp"))
        out = os.path.join(self.work, "Copies")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        done = put(self.work, "in/ITEM.DAT", "touched", "copies/")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout, put_stdout([archive_line("ITEM.DAT", "1 file: 1 picture replaced")]))
        self.assertEqual(names_in(out), ["ITEM.DAT"])


class Paths(unittest.TestCase):
    """Paths at the host's limits: refused with the path message, or taken."""

    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "put-")
        e2e_util.generate(os.path.join(self.work, "in"), ["ITEM.DAT"])
        os.mkdir(os.path.join(self.work, "out"))

    def test_a_picture_folder_whose_files_pass_the_path_limit_is_refused(self):
        # Folders nested below the work folder, made one at a time: the whole
        # path passes the limit, the folder's own name (relative) does not.
        parts = ["p" * 200] * 20
        fd = os.open(self.work, os.O_RDONLY)
        for part in parts:
            os.mkdir(part, dir_fd=fd)
            inner = os.open(part, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
        os.close(fd)
        pictures = "/".join(parts) + "/" + "q" * 70
        fd = os.open(self.work, os.O_RDONLY)
        os.mkdir(pictures, dir_fd=fd)
        os.close(fd)
        self.assertGreater(len(pictures) + 1 + len("ITEM00.bmp"), 4095)
        done = put(self.work, "in/ITEM.DAT", pictures, "out")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, e2e_util.error_line(pictures, errno.ENAMETOOLONG))
        self.assertEqual(done.stdout, support.BANNER + b"\n" + e2e_util.console_bytes(e2e_util.PATH_TOO_LONG) + b"\n")
        shutil.rmtree(os.path.join(self.work, parts[0]))

    def test_an_archive_name_near_the_name_limit_is_put_back(self):
        # The base name chooses the layout; the name is 250 bytes, the fresh
        # name of its copy is cut to stay within 255.
        name = "ITEM." + "x" * 245
        os.rename(os.path.join(self.work, "in", "ITEM.DAT"), os.path.join(self.work, "in", name))
        os.mkdir(os.path.join(self.work, "pics"))
        done = put(self.work, "in/ITEM.*", "pics", "out")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(names_in(os.path.join(self.work, "out")), [name])
        self.assertEqual(read(os.path.join(self.work, "out", name)), read(os.path.join(self.work, "in", name)))


class ChunkBomb(unittest.TestCase):
    """A PNG chunk that claims gigabytes costs nothing: refused unread."""

    def test_ten_files_claiming_two_gigabytes_each(self):
        work = e2e_util.scratch_dir(self, "put-")
        e2e_util.generate(os.path.join(work, "in"), ["HITO.DAT"])
        os.mkdir(os.path.join(work, "out"))
        os.mkdir(os.path.join(work, "pics"))
        ihdr = struct.pack(">II", 4, 4) + bytes([8, 2, 0, 0, 0])
        bomb = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", len(ihdr)) + b"IHDR" + ihdr +
                struct.pack(">I", zlib.crc32(b"IHDR" + ihdr)) + struct.pack(">I", 0x7FFFFFF0) + b"tEXtkey\0value\0")
        self.assertEqual(len(bomb), 51)
        for n in range(10):
            write(os.path.join(work, "pics", "HITO%02d.png" % n), bomb)
        proc = support.start_put(work, "in/HITO.DAT", "pics", "out")
        started = time.monotonic()
        _, _, usage = os.wait4(proc.pid, 0)
        elapsed = time.monotonic() - started
        stderr = proc.stderr.read().decode()
        self.assertEqual(stderr.splitlines()[0], "datvista: pics/HITO00.png: truncated PNG: its tEXt chunk at byte 33 "
                                                 "claims 2147483632 bytes, 6 follow it")
        self.assertEqual(len(stderr.splitlines()), 11)
        self.assertLess(usage.ru_maxrss, 512 * 1024, "peak memory in KB: the archive's, not the chunks'")
        self.assertLess(elapsed, 60)


class WholeOrNothing(unittest.TestCase):
    """A copy that cannot be written whole leaves none, nor any temporary file."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-")
        inp = os.path.join(cls.work, "in")
        e2e_util.generate(inp, ["ITEM.DAT", "BG.DAT"])
        os.remove(os.path.join(inp, "manifest.json"))
        # Copies of BG under other extensions: a writing pass long enough
        # for a signal to meet it.
        for n in range(1, 8):
            shutil.copy(os.path.join(inp, "BG.DAT"), os.path.join(inp, "BG.%03d" % n))
        os.mkdir(os.path.join(cls.work, "pics"))

    def fresh_out(self, name="out"):
        out = os.path.join(self.work, name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out, exist_ok=True)
        return out

    def test_a_file_size_limit(self):
        out = self.fresh_out()

        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        done = put(self.work, "in/*.DAT", "pics", "out", preexec_fn=limit)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, e2e_util.error_line("out/BG.DAT", errno.EFBIG))
        self.assertTrue(done.stdout.endswith(support.CANNOT_WRITE), done.stdout)
        self.assertEqual(names_in(out), [])

    def test_a_full_folder(self):
        out = os.path.join(self.work, "full")
        Mounts.tmpfs(self, out, "size=4m")
        # BG's copy is the first and does not fit: nothing stays.
        done = put(self.work, "in/*.DAT", "pics", "full")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, e2e_util.error_line("full/BG.DAT", errno.ENOSPC))
        self.assertTrue(done.stdout.endswith(support.CANNOT_WRITE), done.stdout)
        self.assertEqual(names_in(out), [])

    def test_a_rename_that_fails_half_way_puts_back_the_copies_in_place(self):
        # ITEM.DAT's name in the output folder is a mount point: renaming its
        # copy over it fails once BG.DAT's copy is in place, which is put
        # back, the old BG.DAT under its name again.
        if os.geteuid() != 0 or shutil.which("mount") is None:
            self.skipTest("a bind mount needs root, or a user namespace (unshare) where none is root")
        out = self.fresh_out()
        write(os.path.join(out, "BG.DAT"), b"the old BG")
        mounted = os.path.join(self.work, "mounted")
        write(mounted, b"mounted")
        write(os.path.join(out, "ITEM.DAT"), b"")
        if subprocess.run(["mount", "--bind", mounted, os.path.join(out, "ITEM.DAT")], capture_output=True).returncode:
            self.skipTest("this machine lets no file be bind-mounted")
        self.addCleanup(subprocess.run, ["umount", "-l", os.path.join(out, "ITEM.DAT")])
        done = put(self.work, "in/*.DAT", "pics", "out")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr.decode(), "datvista: out/ITEM.DAT: %s: nothing written (the copy already in place, "
                         "out/BG.DAT, was put back as it was)\n" % os.strerror(errno.EBUSY))
        self.assertTrue(done.stdout.endswith(support.CANNOT_WRITE), done.stdout)
        self.assertEqual(names_in(out), ["BG.DAT", "ITEM.DAT"], "no copy and no hidden file")
        self.assertEqual(read(os.path.join(out, "BG.DAT")), b"the old BG")
        self.assertEqual(read(os.path.join(out, "ITEM.DAT")), b"mounted")

    def test_a_signal_during_the_writing_leaves_nothing(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                for attempt in range(20):
                    out = self.fresh_out()
                    proc = support.start_put(self.work, "in/*.*", "pics", "out",
                                             preexec_fn=lambda: signal.signal(sig, signal.SIG_DFL))
                    while proc.poll() is None and not any(n.endswith(".part") for n in os.listdir(out)):
                        pass
                    if proc.poll() is None:
                        proc.send_signal(sig)
                    proc.communicate(timeout=120)
                    if proc.returncode == -sig:
                        break
                    time.sleep(0.01)
                self.assertEqual(proc.returncode, -sig, "the signal never met the writing")
                # Every copy or none: a signal that comes while they are
                # renamed waits for the last.
                self.assertIn(names_in(out), ([], names_in(os.path.join(self.work, "in"))))


if __name__ == "__main__":
    e2e_util.in_mount_namespace()
    e2e_util.main()
