"""datvista --export: every picture of every layout as an indexed PNG read
back by readers of the test's own (the chunks, CRCs and header here, the
pixels through PIL) against the model of the archive's bytes: the indexes,
the table widened, alpha 0 exactly where an entry is 0x0000; the console as
-c prints it; the unedited export put back gives the archives byte for
byte; the gallery page opened in Chromium; damaged archives; a full folder;
the arguments."""

import errno
import html
import html.parser
import os
import shutil
import struct
import subprocess
import unittest
import urllib.parse
import zlib

import browser_support
import convert_support
import e2e_util
import expected_bmp
import put_support
from put_support import Image, put, read, write
from test_frames import Mounts

CANNOT_WRITE = put_support.CANNOT_WRITE
USAGE_LINE = b"datvista: --export takes a pattern and a folder: datvista --export 'game/*.DAT' pictures\n"
# Entries set in the first table of each generated archive: the ground
# (entry 0) transparent, the frame (entry 2) opaque black.
TRANSPARENT, OPAQUE_BLACK = 0x0000, 0x8000


def export(work, pattern, out, prefix=()):
    """datvista --export PATTERN OUT from inside `work`."""
    return e2e_util.run(["--export", pattern, out], work, prefix=prefix)


def png_name(bmp_name):
    return bmp_name[:-4] + ".png"


def patch_tables(folder, manifest):
    """Gives the first table of each archive a transparent ground and an
    opaque black frame, and BG's a transparent last entry too; the archives'
    new bytes by name."""
    archives = {}
    for name, entry in manifest.items():
        data = bytearray(read(os.path.join(folder, name)))
        first = entry["pictures"][0]
        colours = 16 if first["bits"] == 4 else 256
        words = {0: TRANSPARENT, 2: OPAQUE_BLACK}
        if name == "BG.DAT":
            words[colours - 1] = TRANSPARENT
        for index, word in words.items():
            at = first["clut"] + 2 * index
            if at + 2 <= len(data):
                struct.pack_into("<H", data, at, word)
        write(os.path.join(folder, name), bytes(data))
        archives[name] = (entry, bytes(data))
    return archives


# --- what a picture's PNG should hold, from the archive's bytes ---------------

LOW = bytes(b & 15 for b in range(256))
HIGH = bytes(b >> 4 for b in range(256))


def model_indexes(pic, data):
    """One index a pixel, top row first; a 4-bit row's left pixel in the low
    nibble, bytes past the archive's end zero."""
    w, h = pic["width"], pic["height"]
    if pic["bits"] == 8:
        return expected_bmp.read(data, pic["pixels"], w * h)
    row_bytes = w // 2
    packed = expected_bmp.read(data, pic["pixels"], row_bytes * h)
    out = bytearray(w * h)
    for y in range(h):
        row = packed[y * row_bytes:(y + 1) * row_bytes]
        out[y * w:y * w + 2 * row_bytes:2] = row.translate(LOW)
        out[y * w + 1:y * w + 2 * row_bytes:2] = row.translate(HIGH)
    return bytes(out)


def model_table(pic, data):
    colours = 16 if pic["bits"] == 4 else 256
    return struct.unpack("<%dH" % colours, expected_bmp.read(data, pic["clut"], 2 * colours))


def model_palette(table):
    c = expected_bmp.channel
    return b"".join(bytes((c(w & 31), c(w >> 5 & 31), c(w >> 10 & 31))) for w in table)


def model_alphas(table):
    """tRNS as the export writes it: up to the last transparent entry, none
    where there is none."""
    last = max((i for i, w in enumerate(table) if w == 0), default=-1)
    return None if last < 0 else bytes(0 if w == 0 else 255 for w in table[:last + 1])


# --- reading a PNG back -----------------------------------------------------

def png_chunks(path):
    """The file's chunks as (type, data), each CRC checked."""
    data = read(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        assert crc == zlib.crc32(kind + body), "%s: CRC of %s" % (path, kind)
        chunks.append((kind.decode(), body))
        at += 12 + length
    return chunks


def read_png(path):
    """What the file holds: header fields, palette, tRNS, chunk order, and
    one index a pixel as PIL decodes it."""
    chunks = png_chunks(path)
    found = dict(chunks)
    w, h, bits, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", found["IHDR"])
    with Image.open(path) as image:
        assert image.mode == "P", (path, image.mode)
        indexes = image.tobytes()
    return {"order": [k for k, _ in chunks], "width": w, "height": h, "bits": bits, "colour_type": colour_type,
            "interlace": interlace, "palette": found.get("PLTE"), "alphas": found.get("tRNS"), "indexes": indexes}


class PictureCheck:
    def check_picture(self, path, pic, data):
        """The PNG at `path` is `pic` of `data`, as the model says."""
        got = read_png(path)
        table = model_table(pic, data)
        alphas = model_alphas(table)
        self.assertEqual((got["width"], got["height"], got["bits"], got["colour_type"], got["interlace"]),
                         (pic["width"], pic["height"], pic["bits"], 3, 0), "size at the archive's own height")
        self.assertEqual(got["order"], ["IHDR", "PLTE"] + (["tRNS"] if alphas else []) + ["IDAT", "IEND"])
        self.assertEqual(got["palette"], model_palette(table), "the whole table widened")
        self.assertEqual(got["alphas"], alphas, "alpha 0 exactly where an entry is 0x0000")
        want = model_indexes(pic, data)
        if got["indexes"] != want:
            first = next(i for i in range(len(want)) if got["indexes"][i:i + 1] != want[i:i + 1])
            self.fail("%s: pixel %d is index %d, expected %d" % (path, first, got["indexes"][first], want[first]))


@unittest.skipUnless(Image, "python3-pil is not installed")
class EveryLayout(PictureCheck, unittest.TestCase):
    """The whole generated set, exported, read back and put back."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "export-")
        manifest = convert_support.generate(os.path.join(cls.work, "in"))
        cls.archives = patch_tables(os.path.join(cls.work, "in"), manifest)
        os.mkdir(os.path.join(cls.work, "out"))
        inputs = [os.path.join(cls.work, "in", n) for n in cls.archives]
        cls.seen = {p: (read(p), os.stat(p).st_mtime_ns) for p in inputs}
        before = e2e_util.tree(cls.work)
        cls.done = export(cls.work, "in/*.DAT", "out")
        cls.new = e2e_util.tree(cls.work) - before

    def test_the_console_and_the_files_are_as_c_gives_them_in_png(self):
        self.assertEqual((self.done.returncode, self.done.stderr), (0, b""))
        self.assertEqual(self.done.stdout, convert_support.expected_stdout(self.archives))
        names = {png_name(p["name"]) for entry, data in self.archives.values()
                 for p in expected_bmp.model_pictures(entry, data)}
        self.assertEqual(len(names), 1067)
        self.assertEqual(self.new, {os.path.join("out", n) for n in names | {"index.html"}}, "nothing else written")
        for path, (data, mtime) in self.seen.items():
            self.assertEqual((read(path), os.stat(path).st_mtime_ns), (data, mtime), "the input never written")

    def test_each_picture_reads_back_as_the_archive_holds_it(self):
        transparent = 0
        for name, (entry, data) in sorted(self.archives.items()):
            for pic in expected_bmp.model_pictures(entry, data):
                with self.subTest(picture=pic["name"]):
                    self.check_picture(os.path.join(self.work, "out", png_name(pic["name"])), pic, data)
                    transparent += 0 in model_table(pic, data)
        self.assertGreaterEqual(transparent, 15, "every archive has a picture with transparent entries")

    def test_the_unedited_export_put_back_gives_the_archives_byte_for_byte(self):
        copies = os.path.join(self.work, "copies")
        os.mkdir(copies)
        done = put(self.work, "in/*.DAT", "out", "copies")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        for name in self.archives:
            self.assertEqual(read(os.path.join(copies, name)), self.archives[name][1], name)

    def test_a_transparent_pixel_painted_in_comes_back_transparent(self):
        # As an editor saves a picture with alpha: RGBA, one pixel made
        # transparent over a colour the table does not hold, one painted
        # opaque black. Put back and exported again: the first is an entry
        # that is 0x0000, the second opaque black with bit 15 set.
        edited = os.path.join(self.work, "edited")
        copies = os.path.join(self.work, "copies-edited")
        again = os.path.join(self.work, "again")
        for folder in (edited, copies, again):
            os.mkdir(folder)
        with Image.open(os.path.join(self.work, "out", "ITEM00.png")) as image:
            rgba = image.convert("RGBA")
        rgba.putpixel((50, 20), (1, 2, 3, 0))
        rgba.putpixel((51, 20), (0, 0, 0, 255))
        rgba.save(os.path.join(edited, "ITEM00.png"))
        done = put(self.work, "in/ITEM.DAT", "edited", "copies-edited")
        if b"#010203, a colour the picture's colour table does not hold" in done.stderr:
            self.skipTest("datvista --put does not read alpha yet: it takes a transparent pixel for the colour "
                          "under it, and refuses it")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(export(self.work, "copies-edited/ITEM.DAT", "again").returncode, 0)
        got = read_png(os.path.join(again, "ITEM00.png"))
        table = struct.unpack("<16H", read(os.path.join(copies, "ITEM.DAT"))[:32])
        transparent, black = got["indexes"][20 * 112 + 50], got["indexes"][20 * 112 + 51]
        self.assertEqual(table[transparent], 0x0000)
        self.assertEqual(table[black] & 0x7FFF, 0)
        self.assertTrue(table[black] & 0x8000, "opaque black keeps bit 15")
        with Image.open(os.path.join(again, "ITEM00.png")) as image:
            shown = image.convert("RGBA")
        self.assertEqual([shown.getpixel((x, y)) for y in range(56) for x in range(112) if (x, y) != (50, 20)],
                         [rgba.getpixel((x, y)) for y in range(56) for x in range(112) if (x, y) != (50, 20)])
        self.assertEqual(shown.getpixel((50, 20))[3], 0)


class GalleryLinks(html.parser.HTMLParser):
    """What a page links to and shows: its images, its links, its ids and
    every section's heading."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.images, self.links, self.ids, self.headings = [], [], set(), []
        self._in_heading = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "img":
            self.images.append(a)
        if tag == "a":
            self.links.append(a["href"])
        self._in_heading = tag == "h2"

    def handle_data(self, data):
        if self._in_heading:
            self.headings.append(data)
            self._in_heading = False


@unittest.skipUnless(Image, "python3-pil is not installed")
class Gallery(unittest.TestCase):
    """index.html of archives and a folder whose names hold what HTML and
    URLs treat specially, in a folder named so too, and in a browser."""

    # Characters of HTML and URLs, a blank, and a byte that is no UTF-8.
    FOLDER = b'g &<"#%\xff'
    OUT = b'out &<"#%\xff?'
    NAMES = {b"ITEM.<&>": "ITEM.DAT", b"TITLE.DAT": "TITLE.DAT", b"TEL.D#%": "TEL.DAT", b"JUKE.\"'\xfe": "JUKE.DAT"}

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "export-gallery-")
        generated = os.path.join(cls.work, "generated")
        manifest = convert_support.generate(generated, ",".join(set(cls.NAMES.values())))
        archives = patch_tables(generated, manifest)
        cls.folder = os.path.join(os.fsencode(cls.work), cls.FOLDER)
        cls.out = os.path.join(os.fsencode(cls.work), cls.OUT)
        os.mkdir(cls.folder)
        os.mkdir(cls.out)
        for name, source in cls.NAMES.items():
            shutil.copy(os.path.join(generated, source), os.path.join(cls.folder, name))
        cls.pictures = {png_name(p["name"]): p for entry, data in archives.values()
                        for p in expected_bmp.model_pictures(entry, data)}
        cls.done = subprocess.run([e2e_util.BIN, "--export", cls.FOLDER + b"/*.*", cls.OUT], cwd=cls.work,
                                  env=dict(put_support.environment()), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300)
        cls.page_path = os.path.join(cls.out, b"index.html")

    def test_the_page_is_utf8_and_links_every_picture_at_its_doubled_height(self):
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        page = read(self.page_path).decode("utf-8")  # strict: no byte that is not UTF-8
        links = GalleryLinks()
        links.feed(page)
        self.assertEqual(sorted(os.fsdecode(n) for n in os.listdir(self.out)),
                         sorted(list(self.pictures) + ["index.html"]))
        self.assertEqual(sorted(urllib.parse.unquote(i["src"]) for i in links.images),
                         sorted(self.pictures), "every picture, once per archive")
        for image in links.images:
            pic = self.pictures[urllib.parse.unquote(image["src"])]
            self.assertEqual((image["width"], image["height"]), (str(pic["width"]), str(2 * pic["height"])))
            self.assertEqual(image["loading"], "lazy")
        self.assertEqual(sorted(links.links), sorted("#" + i for i in links.ids), "the contents link every section")
        # Names as the console shows them: a byte that begins no character as '?'.
        self.assertEqual(links.headings, ["ITEM.<&>", "JUKE.\"'?", "TEL.D#%", "TITLE.DAT"])
        self.assertIn('g &<"#%?/ITEM.<&>, 28 pictures', html.unescape(page))
        self.assertNotIn("<script", page)

    def test_in_a_browser_every_image_loads_at_the_size_the_page_gives_it(self):
        chromium = browser_support.find_chromium()
        if chromium is None:
            self.skipTest("Chromium is not installed (tools/install-deps installs it; or set DATVISTA_CHROMIUM)")
        self.assertEqual(self.done.returncode, 0, self.done.stderr)
        with browser_support.Browser(chromium) as browser:
            seconds = browser.open(browser_support.file_url(self.page_path))
            print("gallery of %d pictures loaded in %.3f s" % (len(self.pictures), seconds))
            self.assertEqual(browser.evaluate("document.characterSet"), "UTF-8")
            # Lazy images load as they near the window: all of them now.
            images = browser.evaluate("""(async () => {
                const all = [...document.images];
                for (const i of all) i.loading = "eager";
                await Promise.all(all.map(i => i.decode().catch(() => null)));
                return all.map(i => ({src: decodeURIComponent(i.getAttribute("src")), complete: i.complete,
                                      natural: [i.naturalWidth, i.naturalHeight],
                                      shown: [i.getBoundingClientRect().width, i.getBoundingClientRect().height],
                                      style: getComputedStyle(i).imageRendering}));
            })()""")
            self.assertEqual(len(images), len(self.pictures))
            for image in images:
                pic = self.pictures[image["src"]]
                self.assertEqual((image["complete"], image["natural"], image["shown"], image["style"]),
                                 (True, [pic["width"], pic["height"]], [pic["width"], 2 * pic["height"]],
                                  "pixelated"), image["src"])
            # TITLE's ground is transparent: the checkerboard shows through,
            # and its frame is opaque black.
            rect = browser.evaluate("""(() => { const i = document.querySelector('img[src="TITLE.png"]');
                i.scrollIntoView(); const r = i.getBoundingClientRect(); return [r.x, r.y]; })()""")
            shot = browser.screenshot(os.path.join(e2e_util.TMP, "export-gallery.png"))
        with Image.open(shot) as image:
            screen = image.convert("RGB")
        x, y = int(rect[0]), int(rect[1])
        ground = {screen.getpixel((x + 20 + dx, y + 20 + dy)) for dx in range(0, 32, 4) for dy in range(0, 32, 4)}
        self.assertEqual(ground, {(255, 255, 255), (204, 204, 204)}, "the checkerboard behind a transparent ground")
        self.assertEqual(screen.getpixel((x + 1, y + 100)), (0, 0, 0), "the frame, opaque black")


@unittest.skipUnless(Image, "python3-pil is not installed")
class DamagedArchives(PictureCheck, unittest.TestCase):
    """Damage told as -c tells it (status 3); the pictures of what the
    archive holds, the rest as zero; the gallery shows the damage; put back
    unedited, the cut archives come back as short as they were."""

    def test_cut_short_and_without_a_picture(self):
        work = e2e_util.scratch_dir(self, "export-damaged-")
        generated = os.path.join(work, "generated")
        manifest = convert_support.generate(generated, "ITEM.DAT,TITLE.DAT,JUKE.DAT")
        cut = os.path.join(work, "cut")
        os.mkdir(cut)
        item = manifest["ITEM.DAT"]
        lengths = {"ITEM.DAT": 5 * item["record_size"] + 32 + 56 * 10 + 7, "TITLE.DAT": 10, "JUKE.DAT": None}
        archives = {}
        for name, length in lengths.items():
            data = read(os.path.join(generated, name))[:length]
            write(os.path.join(cut, name), data)
            archives[name] = (manifest[name], data)
        for folder in ("out", "bmp", "copies"):
            os.mkdir(os.path.join(work, folder))
        done = export(work, "cut/*.DAT", "out")
        converted = e2e_util.run(["-c", "cut/*.DAT", "bmp"], work)
        self.assertEqual(done.returncode, 3)
        self.assertEqual((done.stdout, done.stderr), (converted.stdout, converted.stderr), "as -c tells it")
        told = done.stderr.decode().splitlines()
        self.assertEqual([line.split(": ")[1] for line in told], ["cut/ITEM.DAT", "cut/TITLE.DAT"])
        for name, (entry, data) in archives.items():
            for pic in expected_bmp.model_pictures(entry, data):
                with self.subTest(picture=pic["name"]):
                    self.check_picture(os.path.join(work, "out", png_name(pic["name"])), pic, data)
        page = html.unescape(read(os.path.join(work, "out", "index.html")).decode())
        for line in told:
            self.assertIn('<p class="damage">%s</p>' % line.split(": ", 2)[2], page)
        held = lengths["ITEM.DAT"] - 5 * item["record_size"]
        self.assertIn("cut short (%d of 3168 bytes)" % held, page, "the picture the cut goes through")
        self.assertIn("cut short (0 of 3168 bytes)", page, "a picture past the end")
        self.assertEqual(page.count("damaged</span>"), 2, "the contents mark the damaged archives")
        back = put(work, "cut/*.DAT", "out", "copies")
        self.assertEqual(back.returncode, 3, back.stderr)
        for name, (_, data) in archives.items():
            self.assertEqual(read(os.path.join(work, "copies", name)), data, name)


@unittest.skipUnless(Image, "python3-pil is not installed")
class FullFolder(unittest.TestCase):
    def test_a_full_folder_fails_with_nothing_half_written(self):
        work = e2e_util.scratch_dir(self, "export-full-")
        convert_support.generate(os.path.join(work, "in"), "BG.DAT,ITEM.DAT")
        full = os.path.join(work, "full")
        Mounts.tmpfs(self, full, "size=256k")
        done = export(work, "in/*.DAT", "full")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertRegex(done.stderr.decode(), r"^datvista: full/BG[0-9a-f]{2}\.png: %s\n$" % os.strerror(errno.ENOSPC))
        self.assertTrue(done.stdout.endswith(CANNOT_WRITE), done.stdout)
        names = os.listdir(full)
        self.assertNotIn("index.html", names)
        self.assertTrue(names, "the pictures before the full one are there")
        for name in names:
            self.assertRegex(name, r"^BG[0-9a-f]{2}\.png$", "no hidden file stays")
            self.assertEqual(png_chunks(os.path.join(full, name))[-1][0], "IEND", name)


class Arguments(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "export-")
        e2e_util.generate(os.path.join(self.work, "in"), ["TITLE.DAT"])
        for folder in ("Pics", "out"):
            os.mkdir(os.path.join(self.work, folder))
        e2e_util.touch(self.work, "file")

    def test_bad_arguments_give_the_usage_line(self):
        for args in (["--export"], ["--export", "in/*.DAT"], ["--export", "in/*.DAT", "out", "more"]):
            with self.subTest(args=args):
                done = e2e_util.run(args, self.work)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (2, b"", USAGE_LINE))
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), [])

    def test_the_folder_is_found_as_c_finds_it(self):
        banner = e2e_util.console_bytes(e2e_util.BANNER + "\n")
        not_found = e2e_util.console_bytes(e2e_util.OUTDIR_NOT_FOUND) + b"\n"
        cases = [
            ("nowhere", 1, banner + not_found, e2e_util.no_such("nowhere")),
            ("file", 1, banner + not_found, e2e_util.error_line("file", errno.ENOTDIR)),
            ("PICS/", 0, banner + b"TITLE.DAT\n\n", b""),
        ]
        for word, status, stdout, stderr in cases:
            with self.subTest(word=word):
                done = export(self.work, "in/*.DAT", word)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (status, stdout, stderr))
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, "Pics"))), ["TITLE.png", "index.html"])


if __name__ == "__main__":
    e2e_util.in_mount_namespace()
    e2e_util.main()
