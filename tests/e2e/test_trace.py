"""DATVISTA_TRACE=FILE: the trace of what the real program does to the
emulated PC-9821 is, line for line, what the screen's setup, drawing and
restore call for. The expected sequence is worked out here from the pictures'
sizes and colour tables (nothing here reads the program's code):

- setup: the machine probe, the copy of E0000h (a fresh machine is in its
  8-colour mode, where nothing answers there), the board probe; then for the
  built-in mode the 30-line hold, the 256-colour status, the mode word read
  and set to 0x310C, the text layer off, 0x6A 01 07 21 69 06, graphics on;
- each colour table: 256 palette entries (index, green, red, blue on ports
  0xA8-0xAE; board_set_entry on the board);
- each picture drawn: clear_previous's boxes, the board's output on, then
  every source row twice at (320 - w / 2, 224 - h + line), each built-in row
  cut to columns 0-639 and lines 0-463 and written through bank register
  E0004h and the 32 KB window at A8000h;
- restore: the mode word 0x210C back, 0x6A 07 68 20 06 01, the wipe, the
  pitch 40, the 30-line resume, text on; or board_close 1 and the E0000h copy
  back.
"""

import errno
import os
import re
import resource
import signal
import subprocess
import threading
import unittest

import convert_support
import e2e_util
import screen_model
import viewer_support as viewer


def hex2(v):
    return "%02X" % v


class Expected:
    """The trace lines of a viewer run, built step by step."""

    def __init__(self, board):
        self.board = board
        self.lines = []
        self.prev = (640, 512)

    def setup(self):
        self.lines += ["probe_machine -> 36", "from E0000 2560", "unhandled"]
        if self.board:
            self.lines.append("board_open 2 -> 0")
            return
        self.lines += ["board_open 2 -> -1", "30line_hold", "out 9A0 0A", "in 9A0 00",
                       "display_mode_bits 0 0 -> 8456", "text_layer_off", "display_mode_bits 65535 12556"]
        self.lines += ["out 6A " + hex2(c) for c in (0x01, 0x07, 0x21, 0x69, 0x06)]
        self.lines.append("graphics_layer_on")

    def restore(self):
        if self.board:
            self.lines += ["board_close 1", "to E0000 2560", "unhandled"]
            return
        self.lines.append("display_mode_bits 65535 8460")
        self.lines += ["out 6A " + hex2(c) for c in (0x07, 0x68, 0x20, 0x06, 0x01)]
        self.lines += ["graphics_wipe", "out A2 47", "out A0 28", "30line_resume", "text_layer_on"]

    def palette(self, screen):
        for i in range(256):
            if self.board:
                self.lines.append("board_set_entry %d" % i)
            else:
                self.lines += ["out A8 " + hex2(i), "out AA " + hex2(screen.green[i]),
                               "out AC " + hex2(screen.red[i]), "out AE " + hex2(screen.blue[i])]

    def row(self, x, y, w):
        if self.board:
            self.lines.append("board_put_rect %d %d %d %d 1" % (x, y, x + w - 1, y))
            return
        if not 0 <= y <= 463:
            return
        if x < 0:  # cut at the left edge
            w, x = w + x, 0
        if x > 639 or w <= 0:
            return
        w = min(w, 640 - x)
        linear = y * 640 + x
        bank, offset = linear >> 15, linear & 0x7FFF
        self.lines += ["poke E0004 %04X" % bank, "to %X %d" % (0xA8000 + offset, min(w, 0x8000 - offset))]
        if offset + w > 0x8000:
            self.lines += ["poke E0004 %04X" % (bank + 1), "to A8000 %d" % (w - (0x8000 - offset))]

    def box(self, x, y, w, h):
        if self.board:
            self.lines.append("board_fill_rect %d %d %d %d 0" % (x, y, x + w - 1, y + h - 1))
            return
        for j in range(h):
            self.row(x, y + j, min(w, 640))

    def clear_previous(self, w, h):
        for box in screen_model.boxes_to_clear(self.prev, w, h, self.board):
            self.box(*box)
        self.prev = (w, h)

    def picture(self, w, h):
        self.clear_previous(w, 2 * h)
        if self.board:
            self.lines.append("board_output 1")
        x0, y0 = 320 - w // 2, 224 - h
        for r in range(h):
            self.row(x0, y0 + 2 * r, w)
            self.row(x0, y0 + 2 * r + 1, w)


def expected_trace(archives, board):
    expected, screen = Expected(board), screen_model.Screen(board)
    expected.setup()
    for archive, data in archives:
        for pic in screen_model.shown_pictures(archive, data):
            screen.load_table(data, pic["clut"], 16 if pic["bits"] == 4 else 256)
            expected.palette(screen)
            if not pic["recolour"]:
                expected.picture(pic["width"], pic["height"])
    expected.restore()
    return expected.lines


def run(work, args, env_extra, machine="pc9821", **popen):
    frames = os.path.join(work, "frames")
    os.makedirs(frames, exist_ok=True)
    env = viewer.environment(frames, machine)
    env.update(env_extra)
    return subprocess.run([e2e_util.BIN] + args, cwd=work, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120, **popen)


class TraceFile(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "trace-")
        self.inp = os.path.join(self.work, "in")
        os.mkdir(os.path.join(self.work, "out"))
        # A wide 8-bit TIM of two tables (its rows cut at the left edge, then
        # recoloured), and the generator's JUKE: a 4-bit TIM of three tables.
        manifest = convert_support.generate(self.inp, "JUKE.DAT")
        with open(os.path.join(self.inp, "JUKE.DAT"), "rb") as f:
            juke = (manifest["JUKE.DAT"], f.read())
        config = viewer.tim_archive("CONFIG.DAT", "single_tim", [(0, -1, viewer.tim8(330, 4, 7, tables=2))])
        with open(os.path.join(self.inp, "CONFIG.DAT"), "wb") as f:
            f.write(config[1])
        self.archives = [config, juke]

    def test_a_viewer_run_traces_setup_palettes_rows_and_restore(self):
        for what, machine in (("built-in", "pc9821"), ("board", "pc9821+board")):
            with self.subTest(machine=what):
                trace = os.path.join(self.work, "trace-%s.txt" % what)
                done = run(self.work, ["-k", "in/*.DAT", "out"], {"DATVISTA_TRACE": trace}, machine)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                with open(trace) as f:
                    got = f.read().split("\n")
                self.assertEqual(got[-1], "", "every line ends")
                want = expected_trace(self.archives, board=(what == "board"))
                if got[:-1] != want:
                    at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
                    self.fail("line %d: %r, expected %r (%d lines, expected %d)" % (
                        at + 1, got[at] if at < len(got) else None, want[at] if at < len(want) else None,
                        len(got) - 1, len(want)))

    def test_a_converter_run_leaves_an_empty_trace_and_a_file_is_replaced(self):
        trace = os.path.join(self.work, "trace.txt")
        with open(trace, "w") as f:
            f.write("an older trace\n")
        done = run(self.work, ["-c", "in/*.DAT", "out"], {"DATVISTA_TRACE": trace})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.path.getsize(trace), 0)
        self.assertEqual(len(os.listdir(os.path.join(self.work, "out"))), 5)

    def test_a_trace_file_that_cannot_be_made_is_a_bad_setting(self):
        cases = [os.path.join(self.work, "missing", "trace.txt"), self.inp]
        for path in cases:
            with self.subTest(path=path):
                done = run(self.work, ["-c", "in/*.DAT", "out"], {"DATVISTA_TRACE": path})
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"", "not even the banner")
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("datvista: DATVISTA_TRACE=%s: " % path), lines[0])
        self.assertEqual(os.listdir(os.path.join(self.work, "out")), [])
        # Empty is the same as unset.
        done = run(self.work, ["-c", "in/*.DAT", "out"], {"DATVISTA_TRACE": ""})
        self.assertEqual(done.returncode, 0, done.stderr)


# A trace line as the README lists them.
TRACE_LINE = re.compile(r"(out|in) [0-9A-F]+ [0-9A-F]{2}|poke [0-9A-F]+ [0-9A-F]{4}|(to|from) [0-9A-F]+ \d+|"
                        r"unhandled|[a-z0-9_]+( -?\d+)*( -> -?\d+)?")


def whole_lines(test, path):
    """The trace's lines; every one ends and is a line of the format."""
    with open(path) as f:
        text = f.read()
    test.assertTrue(text.endswith("\n"), repr(text[-40:]))
    lines = text.split("\n")[:-1]
    bad = [line for line in lines if not TRACE_LINE.fullmatch(line)]
    test.assertEqual(bad[:3], [], "no line cut short")
    return lines


def hidden_files(folder):
    return [n for n in os.listdir(folder) if n.startswith(".")]


class TraceFileSafety(unittest.TestCase):
    def setUp(self):
        self.work = e2e_util.scratch_dir(self, "trace-safety-")
        self.inp = os.path.join(self.work, "in")
        os.mkdir(os.path.join(self.work, "out"))
        e2e_util.generate(self.inp, ["ITEM.DAT", "TITLE.DAT"])

    def viewer(self, trace, args=("-k", "in/*.DAT", "out"), **popen):
        return run(self.work, list(args), {"DATVISTA_TRACE": trace}, **popen)

    def test_a_trace_that_cannot_be_written_ends_the_run(self):
        reader, writer = os.pipe()
        os.close(reader)  # a reader that quit: the first block meets EPIPE
        self.addCleanup(os.close, writer)
        limited = os.path.join(self.work, "limited.txt")

        def size_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, resource.RLIM_INFINITY))

        cases = [("a full device", "/dev/full", {}, errno.ENOSPC),
                 ("a reader that quit", "/dev/fd/%d" % writer, {"pass_fds": [writer]}, errno.EPIPE),
                 ("a file-size limit", limited, {"preexec_fn": size_limit}, errno.EFBIG)]
        for what, trace, popen, error in cases:
            with self.subTest(what):
                done = self.viewer(trace, **popen)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode(), "datvista: DATVISTA_TRACE=%s: %s\n" % (trace, os.strerror(error)))
                self.assertTrue(done.stdout.startswith(e2e_util.console_bytes(e2e_util.BANNER) + b"\nITEM.DAT") and done.stdout.endswith(b"\n"),
                                "the console closed as on an error: %r" % done.stdout[-40:])
        self.assertLessEqual(os.path.getsize(limited), 64 * 1024)
        whole_lines(self, limited)
        self.assertEqual(hidden_files(self.work), [])

    def test_links_at_the_trace_name_are_replaced_and_devices_written(self):
        victim = os.path.join(self.work, "victim")
        with open(victim, "w") as f:
            f.write("keep me\n")
        dangling = os.path.join(self.work, "never-made")
        cases = [("a link to a file", lambda p: os.symlink(victim, p)),
                 ("a link to nothing", lambda p: os.symlink(dangling, p)),
                 ("a hard link", lambda p: os.link(victim, p))]
        for what, plant in cases:
            with self.subTest(what):
                trace = os.path.join(self.work, "trace.txt")
                plant(trace)
                done = self.viewer(trace)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertFalse(os.path.islink(trace))
                self.assertGreater(len(whole_lines(self, trace)), 1000)
                with open(victim) as f:
                    self.assertEqual(f.read(), "keep me\n")
                self.assertFalse(os.path.lexists(dangling))
                self.assertEqual(hidden_files(self.work), [])
                os.remove(trace)
        # A FIFO is written as it is, its reader given every line.
        fifo = os.path.join(self.work, "fifo")
        os.mkfifo(fifo)
        got = []

        def read_all():
            with open(fifo, "rb") as f:
                got.append(f.read())

        reader = threading.Thread(target=read_all)
        reader.start()
        done = self.viewer(fifo)
        reader.join(60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertTrue(os.path.exists(fifo) and not os.path.isfile(fifo))
        with open(os.path.join(self.work, "reference.txt"), "w"):
            pass
        self.assertEqual(self.viewer(os.path.join(self.work, "reference.txt")).returncode, 0)
        with open(os.path.join(self.work, "reference.txt"), "rb") as f:
            self.assertEqual(got, [f.read()])

    def test_files_that_would_meet_the_trace(self):
        frames = os.path.join(self.work, "frames")
        os.makedirs(frames, exist_ok=True)
        inside = os.path.join(frames, "trace.txt")
        done = self.viewer(inside)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr.decode(), "datvista: DATVISTA_TRACE=%s: is in the frames folder %s, where it "
                         "would meet the frames\n" % (inside, frames))
        self.assertEqual(os.listdir(frames), [])
        for trace in ("out/TITLE.bmp", os.path.join(self.work, "out", "TITLE.bmp")):
            with self.subTest(trace=trace):
                done = self.viewer(trace, args=("-c", "in/TITLE.DAT", "out"))
                self.assertEqual(done.returncode, 1)
                self.assertTrue(done.stdout.endswith(e2e_util.console_bytes("TITLE.DAT" + e2e_util.CANNOT_CREATE + "\n")))
                self.assertEqual(done.stderr, b"datvista: out/TITLE.bmp: is the trace file (DATVISTA_TRACE)\n")
                self.assertEqual(os.path.getsize(os.path.join(self.work, "out", "TITLE.bmp")), 0, "the (empty) trace")

    def test_a_signal_leaves_whole_lines_under_the_trace_name(self):
        trace = os.path.join(self.work, "trace.txt")
        frames = os.path.join(self.work, "frames")
        # Drawing goes on for hundreds of pictures after the frame waited for,
        # so that the signal comes while it does, however fast the machine.
        e2e_util.generate(os.path.join(self.work, "long"), ["HITO.DAT"])
        for what, args, after in (("drawing", ["-k", "long/*.DAT", "out"], 12),
                                  ("waiting", ["-b", "in/*.DAT", "out"], 1)):
            for sig in (signal.SIGTERM, signal.SIGINT):
                with self.subTest(what, signal=sig.name):
                    for name in os.listdir(frames) if os.path.isdir(frames) else []:
                        os.remove(os.path.join(frames, name))
                    env = viewer.environment(frames, "pc9821")
                    env["DATVISTA_TRACE"] = trace
                    proc = subprocess.Popen([e2e_util.BIN] + args, cwd=self.work, env=env, stdin=subprocess.PIPE,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            preexec_fn=lambda: signal.signal(sig, signal.SIG_DFL))
                    os.makedirs(frames, exist_ok=True)
                    self.assertTrue(viewer.wait_for(viewer.frame_path(frames, after), proc))
                    proc.send_signal(sig)
                    proc.communicate(timeout=60)
                    self.assertEqual(proc.returncode, -sig)
                    lines = whole_lines(self, trace)
                    self.assertEqual(lines[0], "probe_machine -> 36")
                    if what == "waiting":
                        # Every line of the first picture: its last row's copy.
                        self.assertTrue(lines[-1].startswith("to "), lines[-1])
                    self.assertEqual(hidden_files(self.work), [])


if __name__ == "__main__":
    e2e_util.main()
