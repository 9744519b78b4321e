#include "platform/host/keys_win32.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/host/key_codes.h"
#include "platform/host/key_sequence.h"
#include "platform/host/text_win32.h"

constexpr DWORD wait_slice_ms = 100;  // longest single block in wait()

// Standard input's pipe and the one byte its thread read for the keys.
struct pipe_reader {
  HANDLE input = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  bool wanted = false;  // a poll found no byte: the thread reads the next one
  int byte = -1;        // read and not yet taken
  bool ended = false;   // the writer closed it, or it cannot be read
};

static void read_pipe(std::shared_ptr<pipe_reader> reader) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(reader->lock);
      reader->changed.wait(lock, [&] { return reader->wanted; });
    }
    unsigned char byte = 0;
    DWORD got = 0;
    const bool read = ReadFile(reader->input, &byte, 1, &got, nullptr) && got == 1;
    std::lock_guard<std::mutex> lock(reader->lock);
    reader->wanted = false;
    if (read) {
      reader->byte = byte;
    } else {
      reader->ended = true;
    }
    reader->changed.notify_all();
    if (!read) return;
  }
}

win32_keys::~win32_keys() = default;

void win32_keys::learn() {
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    source_ = key_source::ended;
  } else if (GetConsoleMode(input_, &mode)) {
    source_ = key_source::terminal;
  } else {
    pipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
    // Never read: as far as keys go, it has ended.
    source_ = terminal_only_ ? key_source::ended : key_source::script;
  }
}

key_source win32_keys::source() {
  if (source_ == key_source::unknown) learn();
  return source_;
}

void win32_keys::terminal_only() {
  terminal_only_ = true;
  if (source_ == key_source::script) source_ = key_source::ended;
}

// The next key of the console's events, or -1 when none is waiting; events
// that are no key pressed (releases, the mouse, a resize) are passed over.
int win32_keys::poll_console() {
  if (!queued_.empty()) {
    const int key = queued_.front();
    queued_.pop_front();
    return key;
  }
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &read) || read != 1) return -1;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    uint32_t character = key.uChar.UnicodeChar;
    if (character >= 0xD800 && character < 0xDC00) {
      high_surrogate_ = static_cast<wchar_t>(character);
      continue;
    }
    if (character >= 0xDC00 && character < 0xE000) {
      if (!high_surrogate_) continue;
      character = 0x10000 + ((static_cast<uint32_t>(high_surrogate_) - 0xD800) << 10) + (character - 0xDC00);
    }
    high_surrogate_ = 0;
    int keys[4];
    const int count = console_keys(key.wVirtualKeyCode, character, keys);
    for (WORD repeat = 0; repeat < (key.wRepeatCount ? key.wRepeatCount : 1); ++repeat)
      for (int i = 0; i < count; ++i) queued_.push_back(keys[i]);
    if (!queued_.empty()) return poll_console();
  }
  return -1;
}

// A pipe: the byte its thread read within `timeout_ms`, or -1, the thread
// asked for the next one; the end of the pipe ends the input.
int win32_keys::pipe_byte_within(int timeout_ms) {
  if (!reader_) {
    reader_ = std::make_shared<pipe_reader>();
    reader_->input = input_;
    // It blocks in ReadFile until a byte comes, even at the end of the run.
    std::thread(read_pipe, reader_).detach();
  }
  std::unique_lock<std::mutex> lock(reader_->lock);
  auto there = [&] { return reader_->byte >= 0 || reader_->ended; };
  if (!there()) {
    reader_->wanted = true;
    reader_->changed.notify_all();
    reader_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), there);
  }
  if (reader_->byte >= 0) {
    const int byte = reader_->byte;
    reader_->byte = -1;
    return byte;
  }
  if (reader_->ended) source_ = key_source::ended;
  return -1;
}

// A pipe or file: the next byte that comes within `timeout_ms`, or -1; the
// end of it ends the input. A file's next byte is there at once.
int win32_keys::script_byte_within(int timeout_ms) {
  if (pipe_) return pipe_byte_within(timeout_ms);
  unsigned char byte = 0;
  DWORD got = 0;
  if (ReadFile(input_, &byte, 1, &got, nullptr) && got == 1) return byte;
  source_ = key_source::ended;
  return -1;
}

int win32_keys::script_byte(int timeout_ms, void* self) {
  return static_cast<win32_keys*>(self)->script_byte_within(timeout_ms);
}

// One byte per key, but a terminal's sequence (a script that replays what
// was typed) is one key there too.
int win32_keys::poll_script() {
  int byte = pushed_back_;
  pushed_back_ = -1;
  if (byte < 0) byte = script_byte_within(0);
  return byte == key_escape ? escape_read(script_byte, this, &pushed_back_) : byte;
}

int win32_keys::poll() {
  switch (source()) {
    case key_source::terminal:
      return poll_console();
    case key_source::script:
      return poll_script();
    default:
      return -1;
  }
}

bool win32_keys::ended() {
  if (source_ == key_source::unknown) learn();
  return source_ == key_source::ended;
}

void win32_keys::wait() {
  if (ended() || pushed_back_ >= 0 || !queued_.empty()) return;
  if (source_ == key_source::terminal) {
    WaitForSingleObject(input_, wait_slice_ms);
  } else if (pipe_ && reader_) {
    std::unique_lock<std::mutex> lock(reader_->lock);
    reader_->wanted = true;
    reader_->changed.notify_all();
    reader_->changed.wait_for(lock, std::chrono::milliseconds(wait_slice_ms),
                              [&] { return reader_->byte >= 0 || reader_->ended; });
  }
  // A file's next byte is always there.
}

void win32_keys::reset() {
  source_ = key_source::unknown;
  terminal_only_ = false;
  pushed_back_ = -1;
  queued_.clear();
  high_surrogate_ = 0;
  pipe_ = false;
  reader_.reset();
}
