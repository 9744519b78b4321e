"""The viewer in a window on a virtual X server (Xvfb): each picture is read
back from the window and compared, pixel by pixel, with screen_model's frame
at the window's scale; keys are typed into the window; the window is closed
as a window manager closes it. Also: which runs get a window at all.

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
HOST_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "DATVISTA_SCREEN", "DATVISTA_MACHINE", "DATVISTA_EMS_KB",
                  "SDL_VIDEODRIVER")

display = None
no_display_reason = None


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
    if display:
        display.stop()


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


def expect_shown(test, window, proc, frame, what):
    difference = window_support.wait_until_shown(display, window, frame, proc)
    if difference:
        test.fail("%s: %s" % (what, difference))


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
                    self.check_run(proc, board, end)
                self.assertEqual(proc.returncode, 0, proc.err)
                self.assertEqual(proc.err, b"")
                self.assertEqual(proc.out, BANNER + b"\nCONFIG.DAT\a\nITEM.DAT" + b"\a" * 4 + ABORTED)
                self.assertEqual(self.work.same_as_converted(out), ["CONFIG.bmp", "ITEM02.bmp"])

    def check_run(self, proc, board, end):
        frames = self.work.frames(board)
        window = display.find_window(proc)
        self.assertEqual(display.size(window), (1280, 960), "the largest whole scale on a 1400 x 1000 desktop")
        display.focus(window)
        expect_shown(self, window, proc, frames[0], "CONFIG")
        display.keys("S")  # Shift, then s: the Shift alone answers nothing
        expect_shown(self, window, proc, frames[1], "ITEM00 after [S]")
        display.keys("space")
        expect_shown(self, window, proc, frames[2], "ITEM01")
        # Two keys typed at once: the second reaches the program with the
        # first, before ITEM02 is drawn, and is not ITEM02's answer.
        display.keys_at_once("space", "space")
        expect_shown(self, window, proc, frames[3], "ITEM02")
        time.sleep(0.3)
        expect_shown(self, window, proc, frames[3], "ITEM02, still waiting")
        display.keys("s")
        expect_shown(self, window, proc, frames[4], "ITEM03 after [s]")
        # Resized, the picture keeps a whole-number scale, centred on black.
        for width, height in ((1000, 700), (1400, 1000), (640, 480)):
            display.resize(window, width, height)
            expect_shown(self, window, proc, frames[4], "ITEM03 in %d x %d" % (width, height))
        if end == "close":
            display.ask_close(window)
        else:
            display.keys("Escape")
        proc.wait(timeout=30)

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

    def test_ctrl_c_in_the_terminal_ends_the_run(self):
        # Standard input is a terminal, the run's controlling one; the window
        # shows and has the keys, yet Ctrl-C typed in the terminal still
        # interrupts, and the terminal gets its settings back.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        with self.work.running(display.env(host_env()), self.work.fresh("out"), stdin=slave, start_new_session=True,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0)) as proc:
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


class WhichRunsHaveAWindow(unittest.TestCase):
    """Runs without -c that get no window convert exactly as converter mode;
    DATVISTA_SCREEN=window without one is refused."""

    def setUp(self):
        self.work = Work(self)

    def settings(self, case):
        """The host variables of a case; None where it needs a display that cannot be had."""
        if case.get("DISPLAY") == "virtual":
            if display is None:
                return None
            case = dict(case, DISPLAY=display.name)
        return host_env(**case)

    def test_runs_without_a_window_convert(self):
        cases = [
            {},  # no display at all
            {"DISPLAY": UNREACHABLE},
            {"DISPLAY": "virtual", "DATVISTA_SCREEN": "off"},
            {"DISPLAY": "virtual", "SDL_VIDEODRIVER": "dummy"},  # SDL2 can draw, but into nothing
        ]
        if not window_support.build_has_window():
            cases.append({"DISPLAY": "virtual"})
        for n, case in enumerate(cases):
            with self.subTest(**case):
                env = self.settings(case)
                if env is None:
                    self.skipTest("no virtual display: " + no_display_reason)
                out = self.work.fresh("out%d" % n)
                proc = self.work.start(env, out)
                stdout, stderr = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, 0, stderr)
                self.assertEqual(stderr, b"")
                self.assertEqual(stdout, self.work.converted_stdout)
                self.assertEqual(self.work.same_as_converted(out), sorted(os.listdir(self.work.converted)))

    def test_a_window_that_cannot_be_had_is_refused(self):
        cases = [({}, b"no graphical display"), ({"DISPLAY": UNREACHABLE}, b"no graphical display"),
                 ({"DISPLAY": "virtual", "SDL_VIDEODRIVER": "dummy"}, b"dummy")]
        if not window_support.build_has_window():
            cases = [({"DISPLAY": "virtual"}, b"without SDL2")]
        for case, reason in cases:
            with self.subTest(**case):
                env = self.settings(dict(case, DATVISTA_SCREEN="window"))
                if env is None:
                    self.skipTest("no virtual display: " + no_display_reason)
                out = os.path.join(self.work.root, "out")
                os.makedirs(out, exist_ok=True)
                proc = self.work.start(env, out)
                stdout, stderr = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 2)
                self.assertEqual(stdout, b"", "not even the banner")
                lines = stderr.splitlines()
                self.assertEqual(len(lines), 1, stderr)
                self.assertTrue(lines[0].startswith(b"datvista: DATVISTA_SCREEN=window: "), stderr)
                self.assertIn(reason, lines[0])
                self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main()
