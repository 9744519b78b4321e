"""datvista --put with what editors write: palettes reordered, shrunk and
made anew, palettes edited in place, new colours, alpha; the pictures that
share a table (HITO's pairs) and those that share pixels (a TIM's tables).
Each file, put back, gives the archive bytes it must (the archive as it
was, for a file saved unedited), its picture converts to what the file
shows, and every other picture converts as before, but those the summary
names. Then the round trip of the README through the editors installed:
ImageMagick, PIL, GIMP in batch mode."""

import os
import shutil
import struct
import subprocess
import unittest

import convert_support
import e2e_util
import put_support as support
from put_support import Image, archive_line, put, put_stdout, read, refused_stderr, widen, write

# A colour that no generated table holds (no channel at 0 or 31).
NEW = (widen(3), widen(29), widen(17))
# The hand-built TIM's first entries: transparent, opaque black, then others.
SPECIAL = (0x0000, 0x8000, 0x7FFF, 0xFFFF, 0x8421, 0x0421)


def pictures_of(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))


@unittest.skipUnless(Image, "python3-pil is not installed")
class EditorFiles(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-editors-")
        inp = os.path.join(cls.work, "in")
        cls.manifest = convert_support.generate(inp, "HITO.DAT,JUKE.DAT,MEMO.DAT")
        # A TIM of random pixels, which leave entries free, and a table that
        # holds transparent and opaque black.
        write(os.path.join(inp, "TITLE.DAT"), support.tim(8, 16, 10, 1, 7, SPECIAL))
        support.convert(cls.work, "in/*.DAT", "pics")
        cls.archives = sorted(n for n in os.listdir(inp) if n.endswith(".DAT"))

    def original(self, name):
        return os.path.join(self.work, "pics", name)

    def image(self, name):
        return Image.open(self.original(name))

    def words(self, archive, picture):
        entry = next(p for p in self.manifest[archive]["pictures"] if p["name"] == picture)
        return support.table_words(read(os.path.join(self.work, "in", archive)), entry)

    def title_words(self):
        return list(SPECIAL) + list(struct.unpack_from("<250H", read(os.path.join(self.work, "in", "TITLE.DAT")),
                                                       20 + 2 * len(SPECIAL)))

    def run_files(self, files):
        """--put of `files` (name: image) alone in a fresh folder; the run."""
        folder = os.path.join(self.work, "edited")
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
        for name, image in files.items():
            support.save(image, os.path.join(folder, name))
        out = os.path.join(self.work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        return put(self.work, "in/*.DAT", "edited", "out")

    def check_case(self, files, summaries, shown=(), same=()):
        """The run of `files` goes through with `summaries` (archive: line;
        "N files: nothing changed" or "no files" elsewhere); the copies
        convert so that each picture of `shown` shows its file, each of
        `same` as before, and every other picture as before too unless a
        summary names it. Unnamed archives come back byte for byte."""
        done = self.run_files(files)
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        lines = []
        for archive in self.archives:
            count = sum(1 for f in files if f.upper().startswith(archive[:-4][:6]))
            default = "%s: nothing changed" % ("no files" if count == 0 else "%d file%s" % (count, "" if count == 1 else "s"))
            lines.append(archive_line(archive, summaries.get(archive, default)))
        self.assertEqual(done.stdout.decode(), put_stdout(lines).decode())
        for archive in self.archives:
            if archive not in summaries:
                self.assertEqual(read(os.path.join(self.work, "out", archive)),
                                 read(os.path.join(self.work, "in", archive)), archive)
        again = os.path.join(self.work, "again")
        support.convert(self.work, "out/*.DAT", "again")
        named = " ".join(summaries.values())
        for picture in pictures_of(os.path.join(self.work, "pics")):
            with Image.open(os.path.join(again, picture)) as now:
                file = next((f for f in files if f[:-4] == picture[:-4]), None)
                if picture[:-4] in (f[:-4] for f in shown):
                    want = files[file]
                    size, pixels = want.size, support.rgb_of(want)
                    if size[1] * 2 == now.size[1]:
                        size, pixels = support.doubled(size, pixels)
                    self.assertEqual(list(now.convert("RGB").getdata()), pixels, picture + " shows its file")
                elif picture in same or picture not in named:
                    with self.image(picture) as was:
                        self.assertEqual(list(now.getdata()), list(was.getdata()), picture + " as before")
                        self.assertEqual(now.getpalette(), was.getpalette(), picture + " as before")
        return done

    # --- unedited files, however saved: nothing changes -------------------

    def test_unedited_files_change_nothing_whatever_their_palette(self):
        cases = [
            ("a palette in another order", lambda: {"HITO00.bmp": support.reordered(self.image("HITO00.bmp"), 1)}),
            ("only the colours shown, as ImageMagick writes", lambda: {"HITO00.png": support.shrunk(self.image("HITO00.bmp"))}),
            ("a palette made anew (PIL's quantizer)", lambda: {"HITO01.png": support.quantized(self.image("HITO01.bmp"))}),
            ("colour", lambda: {"HITO00.png": self.image("HITO00.bmp").convert("RGB")}),
            ("colour with an alpha channel, all opaque", lambda: {"HITO00.png": self.image("HITO00.bmp").convert("RGBA")}),
            ("both pictures of a shared table", lambda: {
                "HITO00.png": support.quantized(self.image("HITO00.bmp")),
                "HITO01.bmp": support.reordered(self.image("HITO01.bmp"), 2)}),
            ("the tables of a TIM that share its pixels", lambda: {
                "MEMO05.png": support.quantized(self.image("MEMO05.bmp")),
                "MEMO06.png": support.shrunk(self.image("MEMO06.bmp"))}),
            ("as exported: the archive's height, the whole table, tRNS", lambda: {
                "TITLE.png": support.exported(self.original("TITLE.bmp"), self.title_words()),
                "JUKE01.png": support.exported(self.original("JUKE01.bmp"), self.words("JUKE.DAT", "JUKE01.bmp"))}),
        ]
        for what, files in cases:
            with self.subTest(what):
                self.check_case(files(), {})

    # --- edits ------------------------------------------------------------

    def test_a_palette_edited_in_place_changes_its_entry_for_every_picture_that_shows_it(self):
        # Entry 200 of the table HITO00 and HITO01 share: HITO01 shows it.
        with self.image("HITO00.bmp") as image:
            palette = image.getpalette()
            palette[600:603] = NEW
            image.putpalette(palette)
            edited = image.copy()
        with self.image("HITO01.bmp") as image:
            self.assertIn(200, set(image.getdata()))
        self.check_case({"HITO00.bmp": edited}, {
            "HITO.DAT": "1 file: 1 picture replaced, 1 colour table (1 entry) changed; HITO01.bmp changes with it"},
            shown=["HITO00.bmp"])

    def test_pixels_painted_in_a_tim_show_in_its_other_tables(self):
        # JUKE00 painted with a colour of its own table, saved with its
        # palette made anew: JUKE01 and JUKE02 show the same pixels.
        with self.image("JUKE00.bmp") as image:
            rgb = image.convert("RGB")
            rgb.paste(tuple(image.getpalette()[3 * 9:3 * 9 + 3]), (10, 10, 40, 20))
        self.check_case({"JUKE00.png": support.quantized(rgb)},
                        {"JUKE.DAT": "1 file: 1 picture replaced; JUKE01.bmp and JUKE02.bmp change with it"},
                        shown=["JUKE00.png"])

    def test_a_new_colour_takes_an_entry_no_pixel_uses(self):
        with self.image("TITLE.bmp") as image:
            rgb = image.convert("RGB")
        rgb.paste(NEW, (0, 0, 6, 4))
        for what, file in [("colour", rgb), ("a palette made anew", support.quantized(rgb))]:
            with self.subTest(what):
                self.check_case({"TITLE.png": file},
                                {"TITLE.DAT": "1 file: 1 picture replaced, 1 colour table (1 entry) changed"},
                                shown=["TITLE.png"])

    def test_a_shared_table_without_a_free_entry_refuses_and_says_what_keeps_the_pictures_whole(self):
        with self.image("HITO01.bmp") as image:
            rgb = image.convert("RGB")
        rgb.paste(NEW, (4, 4, 8, 8))
        done = self.run_files({"HITO01.png": support.quantized(rgb)})
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), refused_stderr([
            "edited/HITO01.png: pixel (4, 4) is #%02x%02x%02x, a colour the picture's colour table does not hold, "
            "and no entry is free for it (1 new colour, 0 free entries): the table is shared with HITO00.bmp, whose "
            "pixels use the other entries; keep the palette's order to change entries in place (HITO00.bmp then "
            "shows the change too), or use colours the table holds, or give the file of HITO00.bmp too, so that "
            "entries that repeat others can be freed" % NEW]).decode())
        self.assertIn(b"HITO.DAT\t1 of 1 file refused\n", done.stdout)
        self.assertNotIn(b"replaced", done.stdout, "nothing said replaced in a run that writes nothing")
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), [])
        # With HITO00's file too (unedited), entries that repeat others are
        # freed: both pictures show their files.
        self.check_case({"HITO01.png": support.quantized(rgb), "HITO00.bmp": self.image("HITO00.bmp")}, {
            "HITO.DAT": "2 files: 2 pictures replaced, 1 colour table (1 entry) changed"},
            shown=["HITO00.bmp", "HITO01.png"])

    def test_transparent_pixels_take_an_entry_0000_and_opaque_black_never_does(self):
        words = self.title_words()
        exported = support.exported(self.original("TITLE.bmp"), words)
        transparent = exported.copy()
        opaque = [i for i, w in enumerate(words) if w not in (0, 0x8000)][0]
        transparent.paste(opaque, (0, 0, 4, 2))
        transparent.paste(0, (4, 0, 8, 2))  # entry 0 is 0x0000: transparent
        rgba = exported.convert("RGBA")
        black = rgba.copy()
        black.paste((0, 0, 0, 255), (0, 0, 32, 10))
        cases = [("indexed with tRNS", "TITLE.png", transparent, (4, 0), 0x0000),
                 ("RGBA made transparent", "TITLE.png", transparent.convert("RGBA"), (4, 0), 0x0000),
                 ("RGBA painted opaque black over its transparent pixels", "TITLE.png", black, (0, 0), 0x8000)]
        for what, name, file, (x, y), word in cases:
            with self.subTest(what):
                done = self.run_files({name: file})
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                copy = read(os.path.join(self.work, "out", "TITLE.DAT"))
                pixels_at = 20 + 512 + 12
                index = copy[pixels_at + y * 32 + x]
                self.assertEqual(struct.unpack_from("<H", copy, 20 + 2 * index)[0], word)
                if word == 0x8000:
                    for at in range(32 * 10):
                        self.assertNotEqual(struct.unpack_from("<H", copy, 20 + 2 * copy[pixels_at + at])[0], 0,
                                            "opaque black never takes 0x0000")


def gimp():
    return shutil.which("gimp-console") or shutil.which("gimp")


@unittest.skipUnless(Image, "python3-pil is not installed")
class RealEditors(unittest.TestCase):
    """The README's round trip as a user makes it: -c, the editor opens each
    picture and saves it as the table says, --put, -c again. Unedited, every
    archive comes back byte for byte."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "put-real-")
        convert_support.generate(os.path.join(cls.work, "in"), "HITO.DAT,MEMO.DAT,ITEM.DAT")
        support.convert(cls.work, "in/*.DAT", "pics")
        # Pictures that share a table (HITO), pixels (MEMO05 and MEMO06), and a
        # 16-colour one.
        cls.pictures = ["HITO00.bmp", "HITO01.bmp", "MEMO05.bmp", "MEMO06.bmp", "ITEM03.bmp"]

    def round_trip(self, save, taken=True):
        """Saves each picture through `save(source, folder)`, which writes the
        file the editor writes; then --put and the archives compared (or,
        not `taken`, the run refused and returned)."""
        edited = os.path.join(self.work, "edited")
        shutil.rmtree(edited, ignore_errors=True)
        os.mkdir(edited)
        for name in self.pictures:
            save(os.path.join(self.work, "pics", name), edited)
        self.assertEqual(len(os.listdir(edited)), len(self.pictures), "the editor wrote every file")
        out = os.path.join(self.work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        done = put(self.work, "in/*.DAT", "edited", "out")
        if not taken:
            self.assertEqual(done.returncode, 1)
            return done
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        self.assertNotIn(b"replaced", done.stdout)
        for archive in ("HITO.DAT", "MEMO.DAT", "ITEM.DAT"):
            self.assertEqual(read(os.path.join(out, archive)), read(os.path.join(self.work, "in", archive)), archive)

    def test_imagemagick(self):
        convert = next((c for c in ("/usr/bin/convert", shutil.which("convert")) if c and os.path.exists(c)), None)
        if not convert:
            self.skipTest("ImageMagick's convert is not installed")
        for what, options, ending in [("PNG", [], ".png"), ("PNG8", ["PNG8:"], ".png"),
                                      ("palette PNG", ["-type", "Palette"], ".png"),
                                      ("24-bit BMP", ["-type", "TrueColor"], ".bmp"),
                                      ("BMP3, uncompressed", ["-compress", "None", "BMP3:"], ".bmp"),
                                      ("BMP, uncompressed", ["-compress", "None"], ".bmp")]:
            with self.subTest(what):
                self.round_trip(lambda source, folder: self.imagemagick(convert, source, folder, options, ending))
        # Its BMP of an indexed picture is RLE-compressed unless told: refused,
        # with how to save it.
        refused = self.round_trip(lambda source, folder: self.imagemagick(convert, source, folder, [], ".bmp"), False)
        self.assertIn("datvista: edited/HITO00.bmp: RLE-compressed BMP (RLE8): save it uncompressed (GIMP: untick "
                      "Run-Length Encoded in its BMP export; ImageMagick: -compress None)\n", refused.stderr.decode())

    @staticmethod
    def imagemagick(convert, source, folder, options, ending):
        target = os.path.join(folder, os.path.basename(source)[:-4] + ending)
        prefix = next((o for o in options if o.endswith(":")), "")
        args = [convert, source] + [o for o in options if not o.endswith(":")]
        subprocess.run(args + [prefix + target], check=True, capture_output=True)

    def test_pil(self):
        cases = [("the file as read, to PNG", lambda im: im, ".png"),
                 ("quantized, to PNG", support.quantized, ".png"),
                 ("RGB, to BMP", lambda im: im.convert("RGB"), ".bmp"),
                 ("RGBA, to PNG", lambda im: im.convert("RGBA"), ".png")]
        for what, change, ending in cases:
            with self.subTest(what):
                def save(source, folder):
                    with Image.open(source) as image:
                        change(image).save(os.path.join(folder, os.path.basename(source)[:-4] + ending))
                self.round_trip(save)

    @unittest.skipUnless(gimp(), "GIMP is not installed (its round trip is measured where it is)")
    def test_gimp_in_batch_mode(self):
        # Each picture opened, made indexed again with a palette GIMP makes
        # (Image > Mode > Indexed), and exported as PNG.
        def save(source, folder):
            target = os.path.join(folder, os.path.basename(source)[:-4] + ".png")
            script = ('(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "%s" "%s")))'
                      ' (drawable (car (gimp-image-get-active-drawable image))))'
                      ' (gimp-image-convert-rgb image)'
                      ' (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE TRUE "")'
                      ' (file-png-save-defaults RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image)) "%s" "%s")'
                      ' (gimp-image-delete image))' % (source, source, target, target))
            subprocess.run([gimp(), "-i", "-n", "-f", "-d", "-b", script, "-b", "(gimp-quit 0)"], check=True,
                           capture_output=True, timeout=120, env=dict(os.environ, HOME=self.work))
        self.round_trip(save)

    @unittest.skipUnless(gimp(), "GIMP is not installed (its round trip is measured where it is)")
    def test_gimp_on_an_exported_picture_with_transparent_entries(self):
        # A TIM whose table holds 0x0000 and 0x8000, exported (tRNS), opened
        # in GIMP (with an alpha channel: it exports a palette of one more
        # entry, the others moved up), erased in one place and filled with
        # black in another, exported again: the erased pixels take the entry
        # 0x0000, the black ones 0x8000, and the picture shows its file.
        work = e2e_util.scratch_dir(self, "put-gimp-")
        write(os.path.join(work, "TITLE.DAT"), support.tim(8, 16, 10, 1, 7, SPECIAL))
        exported = support.fresh_folder(work, "pictures")
        done = subprocess.run([e2e_util.BIN, "--export", "TITLE.DAT", "pictures"], cwd=work, env=support.environment(),
                              capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        png = os.path.join(exported, "TITLE.png")
        script = ('(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE "%s" "%s")))'
                  ' (drawable (car (gimp-image-get-active-drawable image))))'
                  ' (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 0 0 8 4) (gimp-drawable-edit-clear drawable)'
                  " (gimp-context-set-foreground '(0 0 0))"
                  ' (gimp-image-select-rectangle image CHANNEL-OP-REPLACE 8 0 8 4)'
                  ' (gimp-drawable-edit-fill drawable FILL-FOREGROUND) (gimp-selection-none image)'
                  ' (file-png-save-defaults RUN-NONINTERACTIVE image drawable "%s" "%s") (gimp-image-delete image))'
                  % (png, png, png, png))
        subprocess.run([gimp(), "-i", "-n", "-f", "-d", "-b", script, "-b", "(gimp-quit 0)"], check=True,
                       capture_output=True, timeout=120, env=dict(os.environ, HOME=work))
        support.fresh_folder(work, "new")
        done = put(work, "TITLE.DAT", "pictures", "new")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertIn(b"TITLE.DAT\t1 file: 1 picture replaced\n", done.stdout)
        copy = read(os.path.join(work, "new", "TITLE.DAT"))
        pixels_at = 20 + 512 + 12
        for (x0, word) in ((0, 0x0000), (8, 0x8000)):
            for y in range(4):
                for x in range(x0, x0 + 8):
                    index = copy[pixels_at + 32 * y + x]
                    self.assertEqual(struct.unpack_from("<H", copy, 20 + 2 * index)[0], word, (x, y))


if __name__ == "__main__":
    e2e_util.main()
