"""The viewer in a window on a virtual X server (Xvfb): each picture is read
back from the window and compared, pixel by pixel, with screen_model's frame
at the window's scale (scaled down in a small window, within the filter's
tolerance), and the title read with it; keys are typed into the
window; the window is closed as a window manager closes it, switched to full
screen as a desktop does it, and its display lost. Also: which runs get a
window at all, which never connect to a display, and a terminal the window
run leaves alone.

Where no virtual display can be run (its tools missing), the window tests
skip; tools/run-tests sets DATVISTA_WINDOW_TESTS=required, so that in CI they
fail instead."""

import contextlib
import fcntl
import os
import signal
import subprocess
import termios
import time
import unittest

import convert_support
import e2e_util
import screen_model
import window_support

BANNER = e2e_util.console_bytes(e2e_util.BANNER)
ABORTED = e2e_util.console_bytes("\n中断します.\n")
ARCHIVES = ["CONFIG.DAT", "ITEM.DAT"]  # one 308 x 111 picture, then 28 of 112 x 56
UNREACHABLE = ":65000"  # a display no X server listens on
HOST_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DATVISTA_SCREEN", "DATVISTA_MACHINE",
                  "DATVISTA_EMS_KB", "SDL_VIDEODRIVER")
NO_WAYLAND = "wayland-datvista-none"  # a Wayland display no compositor serves

display = None
no_display_reason = None
palette_display = None  # an 8-bit display, started when a test needs it


def setUpModule():
    global display, no_display_reason
    no_display_reason = window_support.unavailable()
    if no_display_reason is None:
        try:
            display = window_support.Display()
        except (OSError, RuntimeError) as e:
            no_display_reason = str(e)
    if no_display_reason and os.environ.get("DATVISTA_WINDOW_TESTS") == "required":
        raise RuntimeError("the window tests must run here, but " + no_display_reason)


def tearDownModule():
    for d in (display, palette_display):
        if d:
            d.stop()


def the_palette_display():
    """An Xvfb of 8 bits a pixel, whose colours come from a palette."""
    global palette_display
    if palette_display is None:
        palette_display = window_support.Display(depth=8)
    return palette_display


def need_display(test):
    if display is None:
        test.skipTest("no virtual display: " + no_display_reason)


def need_window(test):
    if not window_support.build_has_window():
        test.skipTest("this build has no window presenter (no SDL2)")
    need_display(test)


def host_env(**settings):
    """The environment of a run: no desktop, the C locale, and `settings`."""
    env = {k: v for k, v in os.environ.items() if k not in HOST_VARIABLES + e2e_util.LOCALE_VARIABLES}
    env["LC_ALL"] = "C"
    env.update(settings)
    return env


class Work:
    """A scratch folder with the generated archives in in/ and what converter
    mode writes from them in converted/."""

    def __init__(self, test):
        self.root = e2e_util.scratch_dir(test, "window-")
        self.inp = os.path.join(self.root, "in")
        manifest = convert_support.generate(self.inp, ",".join(ARCHIVES))
        self.archives = []
        for name in ARCHIVES:
            with open(os.path.join(self.inp, name), "rb") as f:
                self.archives.append((manifest[name], f.read()))
        self.converted = self.fresh("converted")
        done = convert_support.convert(self.root, self.inp, self.converted)
        test.assertEqual(done.returncode, 0, done.stderr)
        self.converted_stdout = done.stdout

    def fresh(self, name):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        return path

    def start(self, env, out, stdin=subprocess.DEVNULL, **popen):
        return subprocess.Popen([e2e_util.BIN, "in/*.DAT", out], cwd=self.root, env=env, stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen)

    @contextlib.contextmanager
    def running(self, env, out, **popen):
        """A run over in/ into `out`; once the block is left, it is ended if
        still running, and its output is in .out and .err."""
        proc = self.start(env, out, **popen)
        try:
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.out, proc.err = proc.communicate(timeout=60)

    def frames(self, board):
        """What the monitor shows at each wait, as screen_model works it out."""
        return [frame for _, frame in screen_model.frames(screen_model.Screen(board), self.archives)]

    def same_as_converted(self, out):
        """The names of the files in `out`, after checking each is byte for
        byte what converter mode wrote."""
        names = sorted(os.listdir(out))
        for name in names:
            with open(os.path.join(out, name), "rb") as a, open(os.path.join(self.converted, name), "rb") as b:
                if a.read() != b.read():
                    raise AssertionError(name + " differs from converter mode's")
        return names


def expect_shown(test, window, proc, frame, what, title=None):
    """The window shows `frame` and, where given, is titled `title`."""
    difference = window_support.wait_until_shown(display, window, frame, proc)
    if difference:
        test.fail("%s: %s" % (what, difference))
    if title is not None:
        got = display.wait_for_title(window, proc, title)
        if got is not None:
            test.fail("%s: the title is %r, expected %r" % (what, got, title))


def title(archive, picture, place, pictures, saved=None):
    """The window's title at a picture of one of ARCHIVES, which a run over
    in/*.DAT matches in this order."""
    text = "datvista - %s (%d/%d) - %s (%d/%d)" % (archive, ARCHIVES.index(archive) + 1, len(ARCHIVES), picture,
                                                   place, pictures)
    return text + " - saved " + saved if saved else text


def make_controlling_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class WindowViewer(unittest.TestCase):
    def setUp(self):
        need_window(self)
        self.work = Work(self)

    def test_pictures_keys_and_the_end_of_the_run(self):
        # Built-in mode ends by closing the window, the board by [ESC].
        for what, machine, board, end in (("built-in", "pc9821", False, "close"),
                                          ("board", "pc9821+board", True, "escape")):
            with self.subTest(machine=what):
                out = self.work.fresh("out-" + what)
                with self.work.running(display.env(host_env(DATVISTA_MACHINE=machine)), out) as proc:
                    self.check_run(proc, board, end, out)
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertEqual(proc.err, b"")
                self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\nITEM.DAT" + b"\a" * 5 + ABORTED)
                self.assertEqual(self.work.same_as_converted(out), ["CONFIG.bmp", "ITEM02.bmp"])

    def check_run(self, proc, board, end, out):
        frames = self.work.frames(board)
        window = display.find_window(proc)
        self.assertEqual(display.size(window), (1280, 960), "the largest whole scale on a 1400 x 1000 desktop")
        display.focus(window)
        expect_shown(self, window, proc, frames[0], "CONFIG", title("CONFIG.DAT", "CONFIG.bmp", 1, 1))
        display.keys("S")  # Shift, then s: the Shift alone answers nothing
        # A save is noted on the next picture of its archive; this one is the
        # next archive's first.
        expect_shown(self, window, proc, frames[1], "ITEM00 after [S]", title("ITEM.DAT", "ITEM00.bmp", 1, 28))
        display.keys("space")
        expect_shown(self, window, proc, frames[2], "ITEM01", title("ITEM.DAT", "ITEM01.bmp", 2, 28))
        # Two keys typed at once: the second reaches the program with the
        # first, before ITEM02 is drawn, and is not ITEM02's answer.
        display.keys_at_once("space", "space")
        expect_shown(self, window, proc, frames[3], "ITEM02")
        time.sleep(0.3)
        expect_shown(self, window, proc, frames[3], "ITEM02, still waiting", title("ITEM.DAT", "ITEM02.bmp", 3, 28))
        display.keys("s")
        saved = os.path.join(out, "ITEM02.bmp")
        expect_shown(self, window, proc, frames[4], "ITEM03 after [s]", title("ITEM.DAT", "ITEM03.bmp", 4, 28, saved))
        display.keys("space")
        expect_shown(self, window, proc, frames[5], "ITEM04, the save forgotten",
                     title("ITEM.DAT", "ITEM04.bmp", 5, 28))
        if end == "close":
            display.ask_close(window)
        else:
            display.keys("Escape")
        proc.wait(timeout=30)

    def test_a_window_of_any_size_shows_the_whole_screen(self):
        # The largest whole-number scale that fits, centred on black; in a
        # window smaller than the monitor, the monitor scaled down to fit,
        # its shape kept (in_window models both).
        frames = self.work.frames(False)
        with self.work.running(display.env(host_env()), self.work.fresh("out")) as proc:
            window = display.find_window(proc)
            for width, height in ((1000, 700), (1400, 1000), (640, 480), (320, 240), (500, 300), (200, 600),
                                  (639, 480)):
                display.resize(window, width, height)
                got = display.wait_for_size(window, proc, (width, height))
                if got is not None:
                    self.fail("the window is %d x %d, not %d x %d" % (got + (width, height)))
                expect_shown(self, window, proc, frames[0], "CONFIG in %d x %d" % (width, height))
            display.focus(window)
            display.keys("space")
            expect_shown(self, window, proc, frames[1], "ITEM00 in 639 x 480")
            display.keys("Escape")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)

    def test_a_window_larger_than_the_screen(self):
        # Only its part on the screen is drawn: moved, it shows there what it
        # did not show before, still the whole-number scale.
        frame = self.work.frames(False)[0]
        width, height = 2000, 1400  # scale 2, the picture at (360, 220)
        whole = window_support.in_window(frame, width, height)
        with self.work.running(display.env(host_env()), self.work.fresh("out")) as proc:
            window = display.find_window(proc)
            display.resize(window, width, height)
            for x, y in ((-600, -400), (0, 0), (-300, 0)):
                display.run_tool(window_support.tool("xdotool"), "windowmove", "--sync", str(window), str(x), str(y))
                rows = [whole[3 * (width * (row - y) - x):][:3 * display.width] for row in range(display.height)]
                want = b"".join(rows)
                deadline = time.monotonic() + 20
                while display.screen_shot() != want:
                    if time.monotonic() > deadline or proc.poll() is not None:
                        self.fail("the window at (%d, %d) does not show its part of the picture" % (x, y))
                    time.sleep(0.02)
            proc.kill()

    def test_keys_move_back_jump_and_cross_archives(self):
        # Each key (X keysym names; the keypad's with Num Lock off as the
        # others) and the picture it shows: CONFIG's one, or ITEM's by number.
        # Each picture shows the frame a forward run shows for it, under its
        # title. A move back at the run's first picture stays (its wait rings
        # again); q ends the run.
        steps = [("Right", 0), ("End", 27), ("Left", 26), ("KP_Left", 25), ("Up", 24), ("BackSpace", 23),
                 ("Home", 0), ("Left", None), ("Left", None), ("KP_Next", 0), ("KP_End", 27), ("Prior", 0),
                 ("Prior", None), ("Next", 0), ("Down", 1), ("KP_Home", 0), ("space", 1), ("Return", 2),
                 ("KP_Enter", 3)]
        frames = self.work.frames(False)
        out = self.work.fresh("out")
        with self.work.running(display.env(host_env()), out) as proc:
            window = display.find_window(proc)
            display.focus(window)
            shown = None
            expect_shown(self, window, proc, frames[0], "CONFIG", title("CONFIG.DAT", "CONFIG.bmp", 1, 1))
            for key, item in steps:
                if item is None:
                    want, wanted = frames[0], title("CONFIG.DAT", "CONFIG.bmp", 1, 1)
                else:
                    want, wanted = frames[1 + item], title("ITEM.DAT", "ITEM%02x.bmp" % item, item + 1, 28)
                display.keys(key)
                expect_shown(self, window, proc, want, "after %s" % key, wanted)
                if wanted == shown:
                    time.sleep(0.3)  # nothing changes to wait for: let the next wait begin
                shown = wanted
            display.keys("q")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\nITEM.DAT" + b"\a" * 7 + b"\nCONFIG.DAT\a\a\n" +
                         b"ITEM.DAT\a\a\a\nCONFIG.DAT\a\nITEM.DAT" + b"\a" * 6 + ABORTED)
        self.assertEqual(os.listdir(out), [])

    def test_counts_p_and_the_mouse_move_among_pictures(self):
        # A count then g, G or Enter: that picture of the archive (the title
        # counts from 1); p goes back; the wheel and the buttons move as the
        # arrows do. Each step's keys are typed together.
        steps = [(("Right",), 0), (("1", "5", "g"), 14), (("p",), 13), (("9", "9", "G"), 27),
                 (("2", "Return"), 1), (("2", "Left"), 0), (("wheel", 5), 1), (("button", 1), 2),
                 (("wheel", 4), 1), (("button", 3), 0), (("button", 3), None), (("KP_Next",), 0), (("G",), 27),
                 (("g",), 0)]
        frames = self.work.frames(False)
        with self.work.running(display.env(host_env()), self.work.fresh("out")) as proc:
            window = display.find_window(proc)
            display.focus(window)
            expect_shown(self, window, proc, frames[0], "CONFIG", title("CONFIG.DAT", "CONFIG.bmp", 1, 1))
            for keys, item in steps:
                if keys[0] in ("wheel", "button"):
                    display.click(window, keys[1])
                else:
                    display.keys(*keys)
                if item is None:
                    want, wanted = frames[0], title("CONFIG.DAT", "CONFIG.bmp", 1, 1)
                else:
                    want, wanted = frames[1 + item], title("ITEM.DAT", "ITEM%02x.bmp" % item, item + 1, 28)
                expect_shown(self, window, proc, want, "after %s" % (keys,), wanted)
            display.keys("q")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)

    def test_a_held_key_repeats_as_the_desktop_repeats_it(self):
        # [s] held past the desktop's repeat delay: the press and each repeat
        # save a picture, and no key comes in between (load can only make
        # fewer).
        delay, interval = display.key_repeat()
        out = self.work.fresh("out")
        with self.work.running(display.env(host_env()), out) as proc:
            window = display.find_window(proc)
            display.focus(window)
            pressed = time.monotonic()
            display.run_tool(window_support.tool("xdotool"), "keydown", "s")
            time.sleep((delay + 400) / 1000)
            display.run_tool(window_support.tool("xdotool"), "keyup", "s")
            held_ms = (time.monotonic() - pressed) * 1000
            time.sleep(0.5)
            display.keys("Escape")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)
        saved = self.work.same_as_converted(out)
        self.assertEqual(saved[0], "CONFIG.bmp")
        self.assertGreaterEqual(len(saved), 2, "the key repeats (%d ms, then every %d ms)" % (delay, interval))
        self.assertLessEqual(len(saved), 1 + max(0, held_ms - delay) // interval + 1, "no faster than the desktop")

    def test_f11_switches_full_screen_and_answers_no_wait(self):
        # A desktop's full screen, stood in for here: the picture at the
        # screen's largest whole scale, centred on black, then back; the
        # picture keeps waiting through both, and the next key answers it.
        frames = self.work.frames(False)
        out = self.work.fresh("out")
        with window_support.FullScreenStandIn(display), \
                self.work.running(display.env(host_env()), out) as proc:
            window = display.find_window(proc)
            display.focus(window)
            display.resize(window, 640, 480)
            expect_shown(self, window, proc, frames[0], "CONFIG in 640 x 480")
            for size, what in (((1400, 1000), "full screen"), ((640, 480), "back from full screen")):
                display.keys("F11")
                got = display.wait_for_size(window, proc, size)
                if got is not None:
                    self.fail("%s: the window is %d x %d" % ((what,) + got))
                expect_shown(self, window, proc, frames[0], "CONFIG, " + what, title("CONFIG.DAT", "CONFIG.bmp", 1, 1))
            display.keys("space")
            expect_shown(self, window, proc, frames[1], "ITEM00 after a key")
            display.keys("Escape")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\nITEM.DAT\a" + ABORTED, "F11 answered no wait")
        self.assertEqual(os.listdir(out), [])

    def test_the_terminal_is_left_alone(self):
        # Standard input is the run's controlling terminal, where a line was
        # typed before the run: the window has the keys, so the line stays
        # for the shell (and an [ESC] in it does not stop the run), and the
        # terminal's modes never change, also when the run is killed.
        for ending, typed in (("escape", b"\x1b typed at the shell\n"), ("kill", b"typed at the shell\n")):
            with self.subTest(ending=ending):
                master, slave = os.openpty()
                self.addCleanup(os.close, master)
                self.addCleanup(os.close, slave)
                before = termios.tcgetattr(slave)
                os.write(master, typed)
                with self.work.running(display.env(host_env()), self.work.fresh("out-" + ending), stdin=slave,
                                       start_new_session=True, preexec_fn=make_controlling_terminal) as proc:
                    window = display.find_window(proc)
                    expect_shown(self, window, proc, self.work.frames(False)[0], "CONFIG")
                    self.assertEqual(termios.tcgetattr(slave), before, "the modes while the window shows")
                    if ending == "escape":
                        display.focus(window)
                        display.keys("Escape")
                    else:
                        proc.kill()
                    proc.wait(timeout=30)
                if ending == "escape":
                    self.assertEqual((proc.returncode, proc.out), (0, BANNER + b"\nCONFIG.DAT\a" + ABORTED), proc.err)
                self.assertEqual(termios.tcgetattr(slave), before, "the modes afterwards")
                os.set_blocking(slave, False)
                self.assertEqual(os.read(slave, 1000), typed, "the line typed, left for the shell")

    def test_ctrl_c_in_the_terminal_ends_the_run(self):
        # Standard input is a terminal, the run's controlling one; the window
        # shows and has the keys, yet Ctrl-C typed in the terminal still
        # interrupts, and the terminal gets its settings back.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        with self.work.running(display.env(host_env()), self.work.fresh("out"), stdin=slave, start_new_session=True,
                               preexec_fn=make_controlling_terminal) as proc:
            window = display.find_window(proc)
            expect_shown(self, window, proc, self.work.frames(False)[0], "CONFIG")
            os.write(master, b"\x03")
            proc.wait(timeout=30)
        after = termios.tcgetattr(slave)
        self.assertIn(proc.returncode, (-signal.SIGINT, 128 + signal.SIGINT), "ended by the interrupt")
        self.assertEqual(after[3] & (termios.ECHO | termios.ICANON), before[3] & (termios.ECHO | termios.ICANON))


def close_stdin():
    os.close(0)


class WithoutStandardInput(unittest.TestCase):
    """A run started with no standard input at all, as a desktop launcher may
    start it: the files it opens must not be taken for the keyboard."""

    def test_converter_reads_no_keys_from_its_archive(self):
        # Every byte [ESC]: read as a key, any of them would stop the run.
        work = e2e_util.scratch_dir(self, "no-stdin-")
        with open(os.path.join(work, "ITEM.DAT"), "wb") as f:
            f.write(b"\x1b" * 28 * (32 + 112 * 56 // 2))  # 28 records: 16 colours, 112 x 56 at 4 bits
        for ems_kb in ("0", "65536"):
            with self.subTest(DATVISTA_EMS_KB=ems_kb):
                out = os.path.join(work, "out" + ems_kb)
                os.mkdir(out)
                run = subprocess.run([e2e_util.BIN, "-c", "ITEM.DAT", out], cwd=work,
                                     env=host_env(DATVISTA_EMS_KB=ems_kb), preexec_fn=close_stdin,
                                     capture_output=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, convert_support.expected_stdout(["ITEM.DAT"]))
                self.assertEqual(len(os.listdir(out)), 28)

    def test_the_window_has_the_keys(self):
        need_window(self)
        work = Work(self)
        out = work.fresh("out")
        with work.running(display.env(host_env()), out, stdin=None, preexec_fn=close_stdin) as proc:
            window = display.find_window(proc)
            display.focus(window)
            frames = work.frames(False)
            expect_shown(self, window, proc, frames[0], "CONFIG")
            display.keys("s")
            expect_shown(self, window, proc, frames[1], "ITEM00 after [s]")
            display.keys("Escape")
            proc.wait(timeout=30)
        self.assertEqual(proc.returncode, 0, proc.err)
        self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\nITEM.DAT\a" + ABORTED)
        self.assertEqual(work.same_as_converted(out), ["CONFIG.bmp"])


class LostDisplay(unittest.TestCase):
    """A display lost while a picture waits ends the run through its own end:
    the console line closed, one line on standard error, status 1."""

    def test_a_lost_display_ends_the_run(self):
        need_window(self)
        work = Work(self)
        cases = [
            ("the X server ends", lambda own, window: own.server.kill(), b"the connection to the X server"),
            ("the program's connection is killed", lambda own, window: own.kill_client(window),
             b"the connection to the X server"),
            ("the window is destroyed", lambda own, window: own.destroy(window), b"the window was destroyed"),
        ]
        for n, (what, lose, reason) in enumerate(cases):
            with self.subTest(what):
                own = window_support.Display()
                try:
                    with work.running(own.env(host_env()), work.fresh("out%d" % n)) as proc:
                        window = own.find_window(proc)
                        difference = window_support.wait_until_shown(own, window, work.frames(False)[0], proc)
                        self.assertIsNone(difference)
                        lose(own, window)
                        proc.wait(timeout=30)
                finally:
                    own.stop()
                self.assertEqual(proc.returncode, 1, proc.err)
                self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\n", "the console line closed")
                lines = proc.err.splitlines()
                self.assertEqual(len(lines), 1, proc.err)
                self.assertTrue(lines[0].startswith(b"datvista: DISPLAY: " + reason), proc.err)


class WhichRunsHaveAWindow(unittest.TestCase):
    """Runs without -c that get no window convert exactly as converter mode,
    and say why where a display they name cannot be used;
    DATVISTA_SCREEN=window without a window refuses a viewer run. Converter
    runs and the usage text never connect to a display."""

    def setUp(self):
        self.work = Work(self)

    def settings(self, case):
        """The host variables of a case; None where it needs a display that cannot be had."""
        if case.get("DISPLAY") in ("virtual", "8-bit"):
            if display is None:
                return None
            named = display if case["DISPLAY"] == "virtual" else the_palette_display()
            case = dict(case, DISPLAY=named.name)
        if case.get("XDG_RUNTIME_DIR") == "a folder":
            case = dict(case, XDG_RUNTIME_DIR=self.work.fresh("runtime"))
        return host_env(**case)

    def run_with(self, case, args):
        env = self.settings(case)
        if env is None:
            self.skipTest("no virtual display: " + no_display_reason)
        return subprocess.run([e2e_util.BIN] + args, cwd=self.work.root, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)

    def test_runs_without_a_window_convert(self):
        # Each case and the start of the one line it writes on standard error
        # (ended by "; converting into OUT"), or None for none.
        window = window_support.build_has_window()
        no_window = b"this build has no window (it was built without SDL2)"
        cases = [
            ({}, b"no display"),
            ({"DISPLAY": UNREACHABLE},
             b"DISPLAY=:65000: cannot be opened (cannot connect to X server :65000)" if window else no_window),
            # libwayland, tried only where it can find a display, says nothing itself.
            ({"WAYLAND_DISPLAY": NO_WAYLAND},
             b"WAYLAND_DISPLAY=%s: cannot be opened (XDG_RUNTIME_DIR is not set)" % NO_WAYLAND.encode()
             if window else no_window),
            ({"WAYLAND_DISPLAY": NO_WAYLAND, "XDG_RUNTIME_DIR": "a folder"},
             b"WAYLAND_DISPLAY=%s: cannot be opened (" % NO_WAYLAND.encode() if window else no_window),
            ({"DISPLAY": "8-bit"}, b"DISPLAY=:*: cannot show the pictures' colours (" if window else no_window),
            ({"DISPLAY": "virtual", "DATVISTA_SCREEN": "off"}, None),  # as asked
            # SDL2 can draw, but into nothing: as SDL2 was told.
            ({"DISPLAY": "virtual", "SDL_VIDEODRIVER": "dummy"}, None if window else no_window),
        ]
        if not window:
            cases.append(({"DISPLAY": "virtual"}, no_window))
        for n, (case, told) in enumerate(cases):
            with self.subTest(**case):
                out = self.work.fresh("out%d" % n)
                run = self.run_with(case, ["in/*.DAT", out])
                self.assertEqual(run.returncode, 0, run.stderr)
                if told is None:
                    self.assertEqual(run.stderr, b"")
                else:
                    lines = run.stderr.splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assert_told(lines[0], b"datvista: " + told)
                    self.assertTrue(lines[0].endswith(b"; converting into " + out.encode()), run.stderr)
                self.assertEqual(run.stdout, self.work.converted_stdout)
                self.assertEqual(self.work.same_as_converted(out), sorted(os.listdir(self.work.converted)))

    def assert_told(self, line, start):
        """`line` begins with `start`, where "*" stands for the display's number."""
        if b":*:" in start:
            head, tail = start.split(b"*", 1)
            self.assertTrue(line.startswith(head), line)
            number = line[len(head):].split(b":", 1)[0]
            self.assertTrue(number.isdigit(), line)
            start = head + number + tail
        self.assertTrue(line.startswith(start), line)

    def test_a_window_that_cannot_be_had_refuses_a_viewer_run(self):
        # Refused when the viewer looks for its screen: after the banner,
        # before any archive is read.
        cases = [({}, b"no graphical display"), ({"DISPLAY": UNREACHABLE}, b"DISPLAY=:65000: cannot be opened ("),
                 ({"WAYLAND_DISPLAY": NO_WAYLAND},
                  b"WAYLAND_DISPLAY=%s: cannot be opened (XDG_RUNTIME_DIR is not set)" % NO_WAYLAND.encode()),
                 ({"DISPLAY": "8-bit"}, b"DISPLAY=:*: cannot show the pictures' colours ("),
                 ({"DISPLAY": "virtual", "SDL_VIDEODRIVER": "dummy"}, b"SDL2's video driver dummy")]
        if not window_support.build_has_window():
            cases = [({"DISPLAY": "virtual"}, b"this build has no window (it was built without SDL2)")]
        for case, reason in cases:
            with self.subTest(**case):
                out = os.path.join(self.work.root, "out")
                os.makedirs(out, exist_ok=True)
                run = self.run_with(dict(case, DATVISTA_SCREEN="window"), ["in/*.DAT", out])
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, BANNER + b"\n\n", "no archive")
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assert_told(lines[0], b"datvista: DATVISTA_SCREEN=window: " + reason)
                self.assertEqual(os.listdir(out), [])

    def test_converter_runs_and_the_usage_text_never_connect(self):
        # DISPLAY names a socket that counts who connects.
        out = self.work.fresh("out")
        usage = self.run_with({}, []).stdout
        cases = [(["-c", "in/*.DAT", out], 0, self.work.converted_stdout), ([], 2, usage), (["-x"], 2, usage)]
        with window_support.ConnectionRecorder() as recorder:
            for args, status, stdout in cases:
                for screen in (None, "window"):
                    with self.subTest(args=args, DATVISTA_SCREEN=screen):
                        case = {"DISPLAY": recorder.name}
                        if screen:
                            case["DATVISTA_SCREEN"] = screen
                        before = recorder.count()
                        run = self.run_with(case, args)
                        self.assertEqual((run.returncode, run.stderr), (status, b""))
                        self.assertEqual(run.stdout, stdout)
                        self.assertEqual(recorder.count(), before, "connected to the display")


if __name__ == "__main__":
    e2e_util.main()
