"""Viewer runs on the emulated PC-9821, built-in 256-colour mode and board,
with the headless presenter: every frame shown at a wait is compared, pixel by
pixel, with what screen_model works out from the archive bytes; keys answer
the waits as a user would."""

import os
import shutil
import unittest

import convert_support
import e2e_util
import screen_model
import viewer_support as viewer

BANNER = e2e_util.console_bytes(e2e_util.BANNER)
ABORTED = e2e_util.console_bytes("\n中断します.\n")
SET = ["BJ.DAT", "ITEM.DAT", "JUKE.DAT", "SUIRI.DAT", "TITLE.DAT"]
MACHINES = {"built-in": "pc9821", "board": "pc9821+board", "built-in already on": "pc9821-256"}


def generated(folder, names):
    manifest = convert_support.generate(folder, ",".join(names))
    archives = []
    for name in sorted(names):
        with open(os.path.join(folder, name), "rb") as f:
            archives.append((manifest[name], f.read()))
    return archives


def write_archives(folder, archives):
    os.makedirs(folder, exist_ok=True)
    for archive, data in archives:
        with open(os.path.join(folder, archive["name"]), "wb") as f:
            f.write(data)


@unittest.skipUnless(viewer.Image, "python3-pil is not installed")
class ViewerFrames(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "viewer-")
        os.mkdir(os.path.join(self.work, "out"))

    def check_frames(self, archives, machine, board):
        """A -k run over work/in shows each picture, in order, as the model does."""
        shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
        run, count = viewer.run_viewer(self.work, ["-k", "in/*.DAT", "out"], machine)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.stdout, convert_support.expected_stdout(a["name"] for a, _ in archives),
                         "-k: no bell")
        expected = list(screen_model.frames(screen_model.Screen(board), archives))
        self.assertEqual(count, len(expected))
        for number, (pic, want) in enumerate(expected, 1):
            got = viewer.read_frame(os.path.join(self.work, "frames"), number)
            if got != want:
                self.fail("frame %d (%s, %dx%d): %s" % (number, pic["name"], pic["width"], 2 * pic["height"],
                                                       viewer.describe_difference(got, want)))
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), [], "-k saves nothing")

    def test_generated_set(self):
        archives = generated(os.path.join(self.work, "in"), SET)
        for what, machine in MACHINES.items():
            with self.subTest(machine=what):
                self.check_frames(archives, machine, board="board" in what)

    def test_pictures_wider_and_taller_than_the_screen_and_bands(self):
        # BJ: a 640 x 400 picture, then a 640 x 120 one (only bands are cleared
        # in the built-in mode); CONFIG: 660 x 600, wider and taller than the screen.
        archives = [
            viewer.tim_archive("BJ.DAT", "tim_pair", [(0, 0, viewer.tim8(320, 200, 1)),
                                                       (154144, 1, viewer.tim8(320, 60, 2))]),
            viewer.tim_archive("CONFIG.DAT", "single_tim", [(0, -1, viewer.tim8(330, 300, 3, tables=2))]),
        ]
        write_archives(os.path.join(self.work, "in"), archives)
        for what, machine in MACHINES.items():
            with self.subTest(machine=what):
                self.check_frames(archives, machine, board="board" in what)


class ViewerKeys(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "viewer-keys-")
        self.inp = os.path.join(self.work, "in")
        self.archives = generated(self.inp, ["ITEM.DAT", "JUKE.DAT"])
        self.converted = os.path.join(self.work, "converted")
        os.mkdir(self.converted)
        done = convert_support.convert(self.work, self.inp, self.converted)
        self.assertEqual(done.returncode, 0)
        os.mkdir(os.path.join(self.work, "out"))

    def saved(self):
        return sorted(os.listdir(os.path.join(self.work, "out")))

    def test_s_saves_what_converter_mode_writes_other_keys_go_on(self):
        # ITEM's 28 pictures, then JUKE's three tables: [S] on ITEM01, [s] on
        # JUKE01 (a later table), other keys of every kind elsewhere.
        keys = [b"x", b"S", b"\r", b" "] + [b"n"] * 24 + [b"\x00", b"s", b"z"]
        for what, machine in (("built-in", "pc9821"), ("board", "pc9821+board")):
            with self.subTest(machine=what):
                for name in self.saved():
                    os.remove(os.path.join(self.work, "out", name))
                shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
                run, frames = viewer.run_viewer(self.work, ["in/*.DAT", "out"], machine, keys)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, BANNER + b"\n" + b"ITEM.DAT" + b"\a" * 28 + b"\n" +
                                 b"JUKE.DAT" + b"\a" * 3 + b"\n" + b"\n")
                self.assertEqual(frames, 31 + 2, "one frame per wait and one after each save")
                self.assertEqual(self.saved(), ["ITEM01.bmp", "JUKE01.bmp"])
                for name in self.saved():
                    with open(os.path.join(self.work, "out", name), "rb") as a, \
                            open(os.path.join(self.converted, name), "rb") as b:
                        self.assertEqual(a.read(), b.read(), name)

    def test_escape_and_the_end_of_input_end_the_run(self):
        cases = [
            ("[ESC] at the third wait", ["-b", "in/*.DAT", "out"], [b"n", b"S", b"\x1b"], 4, b""),
            ("input ends at the second wait", ["in/*.DAT", "out"], [b"n"], 2, b"\a\a"),
        ]
        for what, args, keys, frames_expected, bells in cases:
            with self.subTest(what):
                shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
                for name in self.saved():
                    os.remove(os.path.join(self.work, "out", name))
                run, frames = viewer.run_viewer(self.work, args, "pc9821", keys)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, BANNER + b"\n" + b"ITEM.DAT" + bells + ABORTED)
                self.assertEqual(frames, frames_expected)
        self.assertEqual(self.saved(), [], "the last run saved nothing")

    def test_keys_from_a_pipe_are_never_dropped(self):
        # All at once, before the first picture is drawn: each key answers
        # one wait, and the end of input after the last reads as [ESC].
        import subprocess
        frames_dir = os.path.join(self.work, "frames")
        for keys, frames, bells, ending in ((b"    q", 5, 5, ABORTED), (b"  ", 3, 3, ABORTED)):
            with self.subTest(keys=keys):
                shutil.rmtree(frames_dir, ignore_errors=True)
                os.mkdir(frames_dir)
                run = subprocess.run([e2e_util.BIN, "in/*.DAT", "out"], cwd=self.work, input=keys,
                                     env=viewer.environment(frames_dir, "pc9821"), capture_output=True, timeout=60)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertEqual(run.stdout, BANNER + b"\n" + b"ITEM.DAT" + b"\a" * bells + ending)
                self.assertEqual(len(viewer.read_frame_list(frames_dir)), frames)

    def test_k_takes_at_most_one_waiting_key_per_picture(self):
        frames_dir = os.path.join(self.work, "frames")
        os.mkdir(frames_dir)
        import subprocess
        run = subprocess.run([e2e_util.BIN, "-k", "in/*.DAT", "out"], cwd=self.work, input=b"SS\x1bn",
                             env=viewer.environment(frames_dir, "pc9821"), capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, BANNER + b"\n" + b"ITEM.DAT" + ABORTED, "[ESC] is the third picture's key")
        self.assertEqual(sorted(os.listdir(frames_dir)), ["000001.png", "000002.png", "frames.tsv"])
        self.assertEqual(self.saved(), [])

    def test_a_damaged_archive_is_told_after_its_line_also_when_the_run_stops_in_it(self):
        cut = os.path.join(self.work, "cut")
        os.mkdir(cut)
        with open(os.path.join(self.inp, "ITEM.DAT"), "rb") as f:
            data = f.read()
        with open(os.path.join(cut, "ITEM.DAT"), "wb") as f:
            f.write(data[:3168 + 100])  # the first record whole, a little of the second
        told = b"datvista: cut/ITEM.DAT: cut short (3,268 of 88,704 bytes): 1 picture partly black, 26 pictures black\n"
        cases = [
            ("-k", ["-k", "cut/*.DAT", "out"], None, BANNER + b"\nITEM.DAT\n\n", 28),
            ("[ESC] at the second wait", ["-b", "cut/*.DAT", "out"], [b"n", b"\x1b"], BANNER + b"\nITEM.DAT" + ABORTED, 2),
        ]
        for what, args, keys, stdout, frames_expected in cases:
            with self.subTest(what):
                shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
                run, frames = viewer.run_viewer(self.work, args, "pc9821", keys)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (3, stdout, told))
                self.assertEqual(frames, frames_expected)

    def test_machines_without_a_256_colour_screen_convert(self):
        for machine in ("pc98", "none"):
            with self.subTest(machine=machine):
                out = os.path.join(self.work, "out-" + machine)
                os.mkdir(out)
                shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
                run, frames = viewer.run_viewer(self.work, ["in/*.DAT", out], machine)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, convert_support.expected_stdout(["ITEM.DAT", "JUKE.DAT"]))
                self.assertEqual(frames, 0)
                self.assertEqual(sorted(os.listdir(out)), sorted(os.listdir(self.converted)))


# Keys as a terminal sends them, over the pipe.
LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"
HOME, END, PAGE_UP, PAGE_DOWN, BACKSPACE = b"\x1b[H", b"\x1b[F", b"\x1b[5~", b"\x1b[6~", b"\x7f"
MOVES_SET = ["BJ.DAT", "ITEM.DAT", "JUKE.DAT", "SUIRI.DAT"]  # and CAST.DAT, which no layout reads
CAST = e2e_util.console_bytes("CAST.DAT" + e2e_util.UNSUPPORTED + "\n")


def console_line(archive, waits):
    return archive.encode() + b"\a" * waits + b"\n"


@unittest.skipUnless(viewer.Image, "python3-pil is not installed")
class ViewerMoves(unittest.TestCase):
    """Keys that move back, jump and go on to other archives, over a pipe
    (the arrows and page keys as a terminal's escape sequences): each frame is
    the picture frames.tsv names, exactly as a forward run showed it (its
    indexes and all 256 palette entries)."""

    @classmethod
    def setUpClass(cls):
        cls.work = e2e_util.scratch_dir(cls, "viewer-moves-")
        generated(os.path.join(cls.work, "in"), MOVES_SET)
        e2e_util.touch(os.path.join(cls.work, "in"), "CAST.DAT")
        cls.converted = os.path.join(cls.work, "converted")
        os.mkdir(cls.converted)
        assert convert_support.convert(cls.work, os.path.join(cls.work, "in"), cls.converted).returncode == 0
        cls.forward = {machine: cls.forward_frames(machine) for machine in ("pc9821", "pc9821+board")}

    @classmethod
    def frames_of(cls):
        folder = os.path.join(cls.work, "frames")
        listed = viewer.read_frame_list(folder)
        frames = []
        for number, (name, archive, picture, event) in enumerate(listed, 1):
            with viewer.Image.open(os.path.join(folder, name)) as image:
                frames.append(((archive, picture, event), image.tobytes(), image.getpalette()))
        return frames

    @classmethod
    def forward_frames(cls, machine):
        """A -k run: each picture's frame, by (archive, picture)."""
        shutil.rmtree(os.path.join(cls.work, "frames"), ignore_errors=True)
        os.makedirs(os.path.join(cls.work, "out"), exist_ok=True)
        run, _ = viewer.run_viewer(cls.work, ["-k", "in/*.DAT", "out"], machine)
        assert run.returncode == 0, run.stderr
        return {(archive, picture): (rows, palette) for (archive, picture, _), rows, palette in cls.frames_of()}

    def moves(self, machine, keys, args=("in/*.DAT", "out"), key_file=False):
        """A run whose `keys` each answer a wait, sent once its frame is out,
        or all in a file from the start (`key_file`)."""
        out = os.path.join(self.work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.mkdir(out)
        shutil.rmtree(os.path.join(self.work, "frames"), ignore_errors=True)
        if key_file:
            run, _ = viewer.run_viewer_from_file(self.work, list(args), machine, b"".join(keys))
        else:
            run, _ = viewer.run_viewer(self.work, list(args), machine, keys)
        frames = self.frames_of()
        for n, ((archive, picture, event), rows, palette) in enumerate(frames, 1):
            want = self.forward[machine][(archive, picture)]
            self.assertTrue(rows == want[0], "frame %d (%s %s): the pixels differ" % (n, picture, event))
            self.assertTrue(palette == want[1], "frame %d (%s %s): the palette differs" % (n, picture, event))
        return run, [picture for (_, picture, _), _, _ in frames]

    def test_moves_back_jumps_and_other_archives(self):
        # BJ: a TIM of three tables (BJ00, BJ03, BJ04: 256 colours) and one of
        # two (BJ01, BJ02: 16); ITEM's 16-colour tables over BJ's last 256;
        # JUKE three tables; SUIRI both sizes. CAST.DAT lies between BJ and ITEM.
        keys = [END, RIGHT, LEFT, LEFT, UP, PAGE_DOWN, END, PAGE_DOWN, BACKSPACE, PAGE_UP, PAGE_UP, LEFT, HOME,
                PAGE_DOWN, PAGE_DOWN, PAGE_DOWN, END, LEFT, HOME, b"q"]
        shown = ["BJ00", "BJ02", "ITEM00", "BJ02", "BJ01", "BJ04", "ITEM00", "ITEM1b", "JUKE00", "ITEM1b", "ITEM00",
                 "BJ00", "BJ00", "BJ00", "ITEM00", "JUKE00", "SUIRI00", "SUIRI05", "SUIRI04", "SUIRI00"]
        stdout = (BANNER + b"\n" + console_line("BJ.DAT", 2) + CAST + console_line("ITEM.DAT", 1) + CAST +
                  console_line("BJ.DAT", 3) + CAST + console_line("ITEM.DAT", 2) + console_line("JUKE.DAT", 1) +
                  console_line("ITEM.DAT", 2) + CAST + console_line("BJ.DAT", 3) + CAST +
                  console_line("ITEM.DAT", 1) + console_line("JUKE.DAT", 1) + b"SUIRI.DAT" + b"\a" * 4 + ABORTED)
        for machine in ("pc9821", "pc9821+board"):
            with self.subTest(machine=machine):
                run, pictures = self.moves(machine, keys)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertEqual(pictures, [name + ".bmp" for name in shown])
                self.assertEqual(run.stdout, stdout)

    def test_a_save_after_a_jump_is_converter_modes_file_and_past_the_last_picture_ends(self):
        # BJ04 reached by End and Up twice, saved; the run goes on to BJ01; from
        # SUIRI's last picture the next key ends the run as going forward does.
        keys = [END, UP, UP, b"S", PAGE_DOWN, PAGE_DOWN, PAGE_DOWN, END, DOWN]
        run, pictures = self.moves("pc9821", keys, ("-b", "in/*.DAT", "out"))
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual(pictures, ["BJ00.bmp", "BJ02.bmp", "BJ01.bmp", "BJ04.bmp", "BJ04.bmp", "BJ01.bmp",
                                    "ITEM00.bmp", "JUKE00.bmp", "SUIRI00.bmp", "SUIRI05.bmp"])
        self.assertTrue(run.stdout.endswith(b"SUIRI.DAT\n\n"), run.stdout[-40:])
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), ["BJ04.bmp"])
        with open(os.path.join(self.work, "out", "BJ04.bmp"), "rb") as a, \
                open(os.path.join(self.converted, "BJ04.bmp"), "rb") as b:
            self.assertEqual(a.read(), b.read())


    def test_a_key_file_moves_back_and_forth_and_jumps_as_keys_typed_one_by_one(self):
        # A count then g, G or Enter goes to that picture of the archive (past
        # the last, the last; 0, the first); g alone the first; p back, n on;
        # a count before another key is forgotten. The file's keys give the
        # frames, console and saved file that the same keys typed one at a
        # wait give, each frame as a forward run showed it.
        keys = [PAGE_DOWN, b"12g", b"p", b"n", b"99G", b"0\r", b"3x", b"p", b"p", b"g", b"S", b"5g", b"3\n",
                PAGE_DOWN, b"2G", b"q"]
        typed, typed_pictures = self.moves("pc9821", keys)
        self.assertEqual((typed.returncode, typed.stderr), (0, b""))
        self.assertEqual(typed_pictures[1:9], ["ITEM00.bmp", "ITEM0b.bmp", "ITEM0a.bmp", "ITEM0b.bmp", "ITEM1b.bmp",
                                               "ITEM00.bmp", "ITEM01.bmp", "ITEM00.bmp"])
        # BJ's places: BJ00, BJ03, BJ04 (the first TIM's tables), BJ01, BJ02.
        self.assertEqual(typed_pictures[9:], ["BJ02.bmp", "BJ00.bmp", "BJ00.bmp", "BJ03.bmp", "BJ02.bmp", "BJ04.bmp",
                                              "ITEM00.bmp", "ITEM01.bmp"])
        saved = sorted(os.listdir(os.path.join(self.work, "out")))
        self.assertEqual(saved, ["BJ00.bmp"])
        from_file, file_pictures = self.moves("pc9821", keys, key_file=True)
        self.assertEqual((from_file.returncode, from_file.stdout, from_file.stderr),
                         (typed.returncode, typed.stdout, typed.stderr))
        self.assertEqual(file_pictures, typed_pictures)
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, "out"))), saved)


class HostSettings(unittest.TestCase):
    def test_bad_settings_are_refused_before_anything_is_done(self):
        work = e2e_util.scratch_dir(self, "settings-")
        e2e_util.generate(work, ["TITLE.DAT"])
        frames = os.path.join(work, "frames")
        os.mkdir(frames)
        cases = [
            ({"DATVISTA_SCREEN": "frames"}, b"DATVISTA_SCREEN"),
            ({"DATVISTA_SCREEN": "frames:" + os.path.join(work, "missing")}, b"DATVISTA_SCREEN"),
            ({"DATVISTA_SCREEN": "frames:" + os.path.join(work, "TITLE.DAT")}, b"DATVISTA_SCREEN"),
            ({"DATVISTA_SCREEN": "on"}, b"DATVISTA_SCREEN"),
            ({"DATVISTA_SCREEN": "frames:" + frames, "DATVISTA_MACHINE": "pc9801"}, b"DATVISTA_MACHINE"),
            ({"DATVISTA_SCREEN": "frames:" + frames, "DATVISTA_MACHINE": "none+board"}, b"DATVISTA_MACHINE"),
            ({"DATVISTA_SCREEN": "off", "DATVISTA_MACHINE": "pc9821+tv"}, b"DATVISTA_MACHINE"),
        ]
        import subprocess
        for settings, variable in cases:
            with self.subTest(settings=settings):
                env = viewer.environment(frames, None)
                del env["DATVISTA_SCREEN"]
                env.update(settings)
                run = subprocess.run([e2e_util.BIN, "-c", "*.DAT"], cwd=work, env=env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"", "not even the banner")
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith(b"datvista: " + variable + b"="), run.stderr)
                self.assertIn(b"accepts" if b"missing" not in lines[0] and b"TITLE" not in lines[0]
                              else b"frames folder", lines[0])
                self.assertEqual(sorted(os.listdir(work)), ["TITLE.DAT", "frames", "manifest.json"])
                self.assertEqual(os.listdir(frames), [])


if __name__ == "__main__":
    e2e_util.main()
