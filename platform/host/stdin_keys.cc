#include "platform/host/stdin_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/key_codes.h"
#include "platform/host/key_sequence.h"
#include "platform/host/terminal.h"

// What standard input turned out to be on first use.
enum class key_source { unknown, terminal, stream, ended };

constexpr int wait_slice_ms = 100;  // longest single block in stdin_wait_for_input

static key_source source = key_source::unknown;
static bool terminal_hung_up = false;
static bool terminal_only = false;  // a pipe or file is not to be read
static int stream_pushed_back = -1;  // a byte read while looking behind a lone ESC

void stdin_keys_learn() {
  if (fcntl(STDIN_FILENO, F_GETFL) == -1) {
    source = key_source::ended;
  } else if (terminal_take()) {
    source = key_source::terminal;
  } else {
    // Never read: as far as keys go, it has ended.
    source = terminal_only ? key_source::ended : key_source::stream;
  }
}

void stdin_keys_terminal_only() {
  terminal_only = true;
  if (source == key_source::stream) source = key_source::ended;
}

// The events standard input shows within `timeout_ms`; 0 for none.
static short poll_input(int timeout_ms) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return 0;
  return fd.revents;
}

// A pipe or file: the next byte that comes within `timeout_ms`, or -1; the
// end of it ends the input.
static int stream_byte_within(int timeout_ms, void*) {
  short events = poll_input(timeout_ms);
  if (events & POLLNVAL) {
    source = key_source::ended;
    return -1;
  }
  if (!(events & (POLLIN | POLLHUP | POLLERR))) return -1;
  unsigned char byte;
  ssize_t got = read(STDIN_FILENO, &byte, 1);
  if (got == 1) return byte;
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) source = key_source::ended;
  return -1;
}

// One byte per key, but a terminal's sequence (a script that replays what
// was typed) is one key there too.
static int poll_stream() {
  int byte = stream_pushed_back;
  stream_pushed_back = -1;
  if (byte < 0) byte = stream_byte_within(0, nullptr);
  return byte == key_escape ? escape_read(stream_byte_within, nullptr, &stream_pushed_back) : byte;
}

int stdin_key_poll() {
  if (source == key_source::unknown) stdin_keys_learn();
  switch (source) {
    case key_source::terminal: {
      // A byte held back behind an ESC still comes after a hang-up.
      if (terminal_hung_up && !terminal_has_pending()) return -1;
      bool ended = false;
      int key = terminal_key_poll(&ended);
      if (ended) terminal_hung_up = true;
      return key;
    }
    case key_source::stream:
      return poll_stream();
    default:
      return -1;
  }
}

bool stdin_input_ended() {
  return source == key_source::ended || (terminal_hung_up && !terminal_has_pending());
}

bool stdin_keys_scripted() {
  if (source == key_source::unknown) stdin_keys_learn();
  return source == key_source::stream;
}

void stdin_wait_for_input() {
  if (source == key_source::unknown) stdin_keys_learn();
  if (stdin_input_ended() || stream_pushed_back >= 0) return;
  if (source == key_source::terminal && !terminal_readable()) {
    // In the background input shows as waiting but cannot be read: just sleep.
    poll(nullptr, 0, wait_slice_ms);
    return;
  }
  poll_input(wait_slice_ms);
}

void stdin_keys_reset() {
  terminal_restore();
  source = key_source::unknown;
  terminal_hung_up = false;
  terminal_only = false;
  stream_pushed_back = -1;
}
