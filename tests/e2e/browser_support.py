"""Debian's headless Chromium, driven through the DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages, each ended by a NUL byte, read by
the browser from descriptor 3 and written to descriptor 4), with the
standard library alone: open a page, wait for its load, evaluate an
expression, take a screenshot."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time
import urllib.parse


def find_chromium():
    """The browser's command: DATVISTA_CHROMIUM, else chromium on PATH; None
    where there is none."""
    given = os.environ.get("DATVISTA_CHROMIUM")
    if given:
        return given
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return None


def file_url(path):
    """The file:// URL of `path`, its bytes percent-encoded as they are."""
    return "file://" + urllib.parse.quote(os.fsencode(os.path.abspath(path)))


class BrowserError(Exception):
    pass


class Browser:
    """One headless browser with a fresh profile and one page (a tab), the
    size of `width` x `height` CSS pixels at a scale of 1."""

    def __init__(self, command, width=1280, height=900, timeout=60):
        self.timeout = timeout
        self.profile = tempfile.mkdtemp(prefix="datvista-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [command, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root

        def into_place():
            # The pipe's ends, wherever they lie, become descriptors 3 and 4.
            r, w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        # What the browser says goes to a file: a pipe nobody reads could fill and stop it.
        self._log = open(os.path.join(self.profile, "stderr.log"), "w+b")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self._log, preexec_fn=into_place, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.session = None
        try:
            target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
            self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                     session=False)["sessionId"]
            self.call("Page.enable")
            self.call("Page.setLifecycleEventsEnabled", {"enabled": True})
            self.call("Runtime.enable")
            self.call("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        except BaseException:
            self.close()
            raise

    # --- the protocol ------------------------------------------------------

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, deadline):
        """The next message, waiting until `deadline` (time.monotonic())."""
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no answer from the browser in %d s" % self.timeout)
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise BrowserError("the browser ended: " + self._stderr())
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True):
        """Calls `method` in the page's session (or the browser's); its result."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self._events.append(answer)

    def wait_for_event(self, method, **params):
        """The params of the page's next event `method` whose params hold
        `params` (one that came meanwhile counts)."""
        deadline = time.monotonic() + self.timeout
        while True:
            for i, event in enumerate(self._events):
                got = event.get("params", {})
                if (event["method"] == method and event.get("sessionId") == self.session and
                        all(got.get(k) == v for k, v in params.items())):
                    del self._events[i]
                    return got
            self._events.append(self._receive(deadline))

    # --- what the tests do -------------------------------------------------

    def open(self, url):
        """Loads `url` and waits for its load event; the seconds from the
        navigation's start to the end of the load, as the page measured them."""
        self._events.clear()
        navigation = self.call("Page.navigate", {"url": url})
        if "errorText" in navigation:
            raise BrowserError("%s: %s" % (url, navigation["errorText"]))
        # This navigation's load, not a late one of the page before.
        self.wait_for_event("Page.lifecycleEvent", name="load", loaderId=navigation["loaderId"])
        return self.evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd") / 1000

    def evaluate(self, expression):
        """The value of `expression` (awaited when a promise), as JSON gives it."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression[:60], result["exceptionDetails"]))
        return result["result"].get("value")

    def screenshot(self, path, full_page=False):
        """A PNG of the window (or of the whole page) into `path`."""
        params = {"format": "png"}
        if full_page:
            params["captureBeyondViewport"] = True
            size = self.evaluate("[document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
            params["clip"] = {"x": 0, "y": 0, "width": size[0], "height": size[1], "scale": 1}
        data = base64.b64decode(self.call("Page.captureScreenshot", params)["data"])
        with open(path, "wb") as f:
            f.write(data)
        return path

    def _stderr(self):
        self._log.seek(0)
        return self._log.read()[-4000:].decode(errors="replace")

    def close(self):
        try:
            if self.process.poll() is None:
                try:
                    self.call("Browser.close", session=False)
                except (BrowserError, OSError):
                    pass
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            for fd in (self._to_browser, self._from_browser):
                try:
                    os.close(fd)
                except OSError:
                    pass
            self._log.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
