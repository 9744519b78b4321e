"""A virtual X server for the window tests and the README's screenshot: Xvfb
with a screen of its own, keys sent with xdotool or straight through the X
test extension (as a keyboard types them), the window read back with
ImageMagick's import, and the close request a window manager sends when the
user closes a window (WM_DELETE_WINDOW), sent here through libX11 itself."""

import ctypes
import ctypes.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

# At this size the 640 x 480 monitor fits twice: the window opens at scale 2.
SCREEN_WIDTH, SCREEN_HEIGHT = 1400, 1000
# How far a channel of a picture scaled down may lie from in_window()'s: the
# renderer's filter computes in fixed point (seen: 4 at most).
FILTER_TOLERANCE = 6
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick"}
SYSTEM_PATH = "/usr/bin:/bin"


def tool(name):
    return shutil.which(name, path=SYSTEM_PATH) or shutil.which(name)


def build_has_window():
    """False for a build without SDL2 (CMake says so to the tests)."""
    return os.environ.get("DATVISTA_BUILD_HAS_WINDOW", "ON") == "ON"


def unavailable():
    """Why no virtual display can be had here, or None."""
    missing = ["%s (Debian package %s)" % (name, package) for name, package in TOOLS.items() if not tool(name)]
    if missing:
        return "not installed: " + ", ".join(missing)
    for library, package in (("X11", "libx11-6"), ("Xtst", "libxtst6")):
        if not ctypes.util.find_library(library):
            return "lib%s is not installed (Debian package %s)" % (library, package)
    return None


class Display:
    """A running Xvfb of `width` x `height` at `depth` bits a pixel; `name` is
    its DISPLAY value."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT, depth=24):
        read_end, write_end = os.pipe()
        self.log = tempfile.TemporaryFile()
        # -displayfd: the server takes a free display number and writes it
        # here; -br: a black desktop behind the window; -noreset: the server
        # stays as it is when its last client leaves (a desktop always has
        # one; without it, a connection that comes while the server resets,
        # as one tool ends and the next starts, is dropped, which on a busy
        # machine made the program find no display and convert).
        self.server = subprocess.Popen(
            [tool("Xvfb"), "-displayfd", str(write_end), "-screen", "0", "%dx%dx%d" % (width, height, depth),
             "-br", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.server.wait(timeout=30)
            self.log.seek(0)
            raise RuntimeError("Xvfb did not start: " + self.log.read().decode(errors="replace").strip()[-500:])
        self.name = ":" + number
        self.width, self.height = width, height

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
        self.server.wait(timeout=30)
        self.log.close()

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.name
        return env

    def run_tool(self, *args):
        return subprocess.run(list(args), env=self.env(), capture_output=True, timeout=60, check=True).stdout

    def find_window(self, proc, seconds=30):
        """The id of the program's window once it shows; fails when the
        program ends first or no window comes."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = subprocess.run([tool("xdotool"), "search", "--onlyvisible", "--name", "^datvista( |$)"],
                                   env=self.env(), capture_output=True, timeout=60).stdout.split()
            if found:
                return int(found[0])
            if proc.poll() is not None:
                raise AssertionError("the program ended (status %d) without a window" % proc.returncode)
            time.sleep(0.02)
        raise AssertionError("no window within %d s" % seconds)

    def title(self, window):
        return self.run_tool(tool("xdotool"), "getwindowname", str(window)).decode().rstrip("\n")

    @staticmethod
    def _wait_until(read, wanted, proc, seconds):
        """None once read() gives `wanted`, else what it gives after `seconds`
        or when the program ended."""
        deadline = time.monotonic() + seconds
        while True:
            now = read()
            if now == wanted:
                return None
            if time.monotonic() > deadline or proc.poll() is not None:
                return now
            time.sleep(0.02)

    def wait_for_title(self, window, proc, title, seconds=20):
        """None once the window's title is `title`, else the title it has
        after `seconds` or when the program ended."""
        return self._wait_until(lambda: self.title(window), title, proc, seconds)

    def wait_for_size(self, window, proc, size, seconds=20):
        """None once the window is `size` (width, height), else the size it
        has after `seconds` or when the program ended."""
        return self._wait_until(lambda: self.size(window), size, proc, seconds)

    def focus(self, window):
        self.run_tool(tool("xdotool"), "windowfocus", "--sync", str(window))

    def keys(self, *names):
        """Presses and releases each key (xdotool's names: "S" is Shift+s),
        one right after the other."""
        self.run_tool(tool("xdotool"), "key", "--delay", "0", *names)

    def keys_at_once(self, *names):
        """Presses and releases each key (X keysym names) in one message to
        the server, so that the program receives them together."""
        with _Xlib(self.name) as (x11, display):
            xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
            xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
            for name in names:
                code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
                if not code:
                    raise AssertionError("no key for " + name)
                xtst.XTestFakeKeyEvent(display, code, 1, 0)
                xtst.XTestFakeKeyEvent(display, code, 0, 0)

    def click(self, window, button):
        """Clicks mouse button `button` over the window's middle (X's numbers:
        1 left, 3 right, 4 the wheel turned up, 5 down)."""
        width, height = self.size(window)
        self.run_tool(tool("xdotool"), "mousemove", "--window", str(window), str(width // 2), str(height // 2),
                      "click", str(button))

    def size(self, window):
        shell = self.run_tool(tool("xdotool"), "getwindowgeometry", "--shell", str(window)).decode()
        values = dict(line.split("=", 1) for line in shell.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def resize(self, window, width, height):
        """Moves the window to the screen's corner (a screenshot holds only
        what lies on the screen) and gives it `width` x `height`."""
        self.run_tool(tool("xdotool"), "windowmove", "--sync", str(window), "0", "0")
        self.run_tool(tool("xdotool"), "windowsize", "--sync", str(window), str(width), str(height))

    def shot(self, window):
        """(width, height, RGB bytes rows from the top) of what the window
        shows; all of it must lie on the screen."""
        for _ in range(10):
            width, height = self.size(window)
            rgb = self.run_tool(tool("import"), "-window", str(window), "-depth", "8", "rgb:-")
            if len(rgb) == width * height * 3:
                return width, height, rgb
            time.sleep(0.05)  # resized in between: take it again
        raise AssertionError("the %d x %d window does not lie whole on the screen" % (width, height))

    def screen_shot(self):
        """RGB bytes rows from the top of the whole screen."""
        return self.run_tool(tool("import"), "-window", "root", "-depth", "8", "rgb:-")

    def save_png(self, window, path):
        self.run_tool(tool("import"), "-window", str(window), path)

    def ask_close(self, window):
        """What a window manager sends when the user closes the window."""
        with _Xlib(self.name) as (x11, display):
            event = _XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event.xclient.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
                raise AssertionError("the close request was not sent")

    def destroy(self, window):
        """Destroys the window from outside the program, as another client may."""
        with _Xlib(self.name) as (x11, display):
            x11.XDestroyWindow(display, window)

    def kill_client(self, window):
        """Ends the connection of the window's program, as xkill does."""
        self.run_tool(tool("xdotool"), "windowkill", str(window))

    def key_repeat(self):
        """(delay, interval) in ms of the desktop's key repeat: the first
        repeat comes `delay` after the press, then one every `interval`."""
        with _Xlib(self.name) as (x11, display):
            delay, interval = ctypes.c_uint(), ctypes.c_uint()
            if not x11.XkbGetAutoRepeatRate(display, 0x100, ctypes.byref(delay), ctypes.byref(interval)):
                raise AssertionError("the key repeat cannot be read")  # 0x100: the core keyboard
            return delay.value, interval.value


class FullScreenStandIn:
    """The part of a desktop that honours a window's request for full screen,
    which a bare Xvfb lacks: it watches the _NET_WM_STATE requests sent to the
    root window and gives a window that asks for full screen the whole screen
    (and the state in its _NET_WM_STATE), and one that leaves it its earlier
    place and size. Runs in a process of its own while the block runs."""

    def __init__(self, display):
        self.display = display

    def __enter__(self):
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "full-screen-stand-in",
                                      self.display.name], stdout=subprocess.PIPE)
        if self.proc.stdout.readline() != b"ready\n":
            raise AssertionError("the full-screen stand-in did not start")
        return self

    def __exit__(self, *error):
        self.proc.kill()
        self.proc.wait(timeout=30)
        self.proc.stdout.close()
        return False


def _run_full_screen_stand_in(name):
    with _Xlib(name) as (x11, display):
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_uint]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        state = x11.XInternAtom(display, b"_NET_WM_STATE", 0)
        full_screen = x11.XInternAtom(display, b"_NET_WM_STATE_FULLSCREEN", 0)
        width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
        # A request sent to the root with the substructure masks reaches
        # whoever selects either of them there.
        x11.XSelectInput(display, x11.XDefaultRootWindow(display), 1 << 19)  # SubstructureNotifyMask
        x11.XSync(display, 0)
        print("ready", flush=True)
        earlier = {}  # window: (x, y, width, height) before full screen
        event = _XEvent()
        while True:
            x11.XNextEvent(display, ctypes.byref(event))
            message = event.xclient
            if message.type != 33 or message.message_type != state or full_screen not in message.data[1:3]:
                continue
            window, action = message.window, message.data[0]  # 0 remove, 1 add, 2 toggle
            wanted = action == 1 or (action == 2 and window not in earlier)
            if wanted and window not in earlier:
                root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
                w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
                x11.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
                earlier[window] = (x.value, y.value, w.value, h.value)
                atoms = (ctypes.c_ulong * 1)(full_screen)
                x11.XChangeProperty(display, window, state, 4, 32, 0, atoms, 1)  # XA_ATOM, PropModeReplace
                x11.XMoveResizeWindow(display, window, 0, 0, width, height)
            elif not wanted and window in earlier:
                x11.XChangeProperty(display, window, state, 4, 32, 0, None, 0)
                x11.XMoveResizeWindow(display, window, *earlier.pop(window))
            x11.XSync(display, 0)


class ConnectionRecorder:
    """A display name no X server serves, whose socket counts the programs
    that try to connect (and turns them away at once): `name`, `count()`."""

    def __enter__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(900, 1000):
            try:
                # Linux's abstract socket, which X clients try first.
                self.sock.bind("\0/tmp/.X11-unix/X%d" % number)
                break
            except OSError:
                continue
        else:
            raise AssertionError("no free display number for the recorder")
        self.name = ":%d" % number
        self.sock.listen(16)
        self.sock.settimeout(0.05)
        self.connections = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        return self

    def _serve(self):
        while not self.done.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            self.connections += 1
            conn.close()

    def count(self):
        return self.connections

    def __exit__(self, *error):
        self.done.set()
        self.thread.join(timeout=30)
        self.sock.close()
        return False


class ScreenReader:
    """Single pixels of the whole screen as (red, green, blue), read through
    one connection: quick enough to catch the moment a picture appears."""

    def __init__(self, display):
        self.xlib = _Xlib(display.name)

    def __enter__(self):
        self.x11, self.display = self.xlib.__enter__()
        self.root = self.x11.XDefaultRootWindow(self.display)
        return self

    def __exit__(self, *error):
        return self.xlib.__exit__(*error)

    def rgb(self, x, y):
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, ctypes.c_ulong(-1).value, 2)  # ZPixmap
        if not image:
            raise AssertionError("cannot read the screen at (%d, %d)" % (x, y))
        pixel = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255


class _Xlib:
    """libX11 connected to display `name`: (library, Display pointer)."""

    def __init__(self, name):
        self.name = name

    def __enter__(self):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        x11.XkbGetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_uint),
                                             ctypes.POINTER(ctypes.c_uint)]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11, self.display = x11, x11.XOpenDisplay(self.name.encode())
        if not self.display:
            raise AssertionError("cannot reach " + self.name)
        return x11, self.display

    def __exit__(self, *error):
        self.x11.XSync(self.display, 0)
        self.x11.XCloseDisplay(self.display)
        return False


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def place(width, height):
    """(scale, left, top, picture width, picture height) of the monitor's 640
    x 480 picture in a window of `width` x `height`: the largest whole scale
    that fits, or scale 0 where the window is smaller than the monitor and
    the picture is scaled down to fit it, its shape kept (the other side
    rounded to the nearest pixel); centred. Worked out here, not taken from
    the program."""
    scale = min(width // 640, height // 480)
    if scale:
        w, h = 640 * scale, 480 * scale
    elif width * 480 <= height * 640:
        w, h = width, (width * 480 + 320) // 640
    else:
        w, h = (height * 640 + 240) // 480, height
    return scale, (width - w) // 2, (height - h) // 2, w, h


def _scaled_up(frame, scale):
    """Rows of the monitor's RGB `frame`, each pixel a square of `scale`."""
    rows = []
    for y in range(480):
        line = frame[3 * 640 * y:3 * 640 * (y + 1)]
        wide = bytearray(3 * 640 * scale)
        for k in range(scale):
            for channel in range(3):
                wide[3 * k + channel::3 * scale] = line[channel::3]
        rows += [bytes(wide)] * scale
    return rows


def _taps(size, scaled):
    """For each of `scaled` pixels that stand for `size` source pixels: the
    two source pixels it lies between, centre on centre, and the weight of
    the second."""
    taps = []
    for i in range(scaled):
        at = min(max((i + 0.5) * size / scaled - 0.5, 0), size - 1)
        first = int(at)
        taps.append((first, min(first + 1, size - 1), at - first))
    return taps


def _scaled_down(frame, w, h):
    """Rows of the monitor's RGB `frame` filtered down to `w` x `h` (linear
    filtering between the four nearest pixels, as a renderer's linear
    filter does)."""
    columns, lines = _taps(640, w), _taps(480, h)
    rows = []
    for y0, y1, fy in lines:
        row = bytearray(3 * w)
        for x, (x0, x1, fx) in enumerate(columns):
            for c in range(3):
                top = frame[3 * (640 * y0 + x0) + c] * (1 - fx) + frame[3 * (640 * y0 + x1) + c] * fx
                bottom = frame[3 * (640 * y1 + x0) + c] * (1 - fx) + frame[3 * (640 * y1 + x1) + c] * fx
                row[3 * x + c] = int(top * (1 - fy) + bottom * fy + 0.5)
        rows.append(bytes(row))
    return rows


def in_window(frame, width, height):
    """What a window of `width` x `height` shows for the monitor's 640 x 480
    RGB `frame`, as place() puts it, on black."""
    scale, left, top, w, h = place(width, height)
    picture = _scaled_up(frame, scale) if scale else _scaled_down(frame, w, h)
    black_row = bytes(3 * width)
    margin_left, margin_right = bytes(3 * left), bytes(3 * (width - left - w))
    rows = [black_row] * top + [margin_left + row + margin_right for row in picture]
    rows += [black_row] * (height - top - h)
    return b"".join(rows)


def largest_difference(got, want):
    """The largest difference of one colour channel between two pictures."""
    return max((abs(a - b) for a, b in zip(got, want)), default=0)


def first_difference(got, want, width):
    at = next(i for i in range(min(len(got), len(want))) if got[i] != want[i]) // 3
    return "first difference at (%d, %d): %s, expected %s" % (
        at % width, at // width, tuple(got[3 * at:3 * at + 3]), tuple(want[3 * at:3 * at + 3]))


def wait_until_shown(display, window, frame, proc, seconds=20):
    """Waits until the window shows the monitor `frame` as in_window() has it
    (exactly at a whole scale; scaled down, each channel within
    FILTER_TOLERANCE of it); returns None then, or what differs when it did
    not within `seconds`."""
    deadline = time.monotonic() + seconds
    wanted = {}  # by the window's size
    while True:
        width, height, got = display.shot(window)
        want = wanted.get((width, height)) or wanted.setdefault((width, height), in_window(frame, width, height))
        if place(width, height)[0]:
            if got == want:
                return None
            difference = first_difference(got, want, width)
        else:
            largest = largest_difference(got, want)
            if largest <= FILTER_TOLERANCE:
                return None
            difference = "a colour %d off the picture scaled down" % largest
        if time.monotonic() > deadline or proc.poll() is not None:
            return "%d x %d window: %s" % (width, height, difference)
        time.sleep(0.02)


if __name__ == "__main__" and sys.argv[1:2] == ["full-screen-stand-in"]:
    _run_full_screen_stand_in(sys.argv[2])
