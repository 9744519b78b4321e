#include "platform/present/frames.h"

#include <pthread.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host/caption.h"
#include "platform/host/dos_path.h"
#include "platform/pc98/monitor.h"
#include "platform/present/frames_file.h"
#include "platform/present/frames_png.h"
#include "platform/host/stdin_keys.h"

// Frames wait in a ring for the workers, which encode them in any order and
// write each to its temporary file; they are handed over in order (each
// frame's line goes to frames.tsv, then its file is renamed into place) by
// whichever worker finishes the oldest frame not yet handed over, so that
// none waits for a slower one. Four slots a worker keep the run's thread from
// waiting for room on a busy machine. A frame's picture (300 KB) is kept in
// a buffer of its own only until it is encoded: a few more buffers than
// workers are enough, and only those in use are ever touched.
constexpr int ring_slots = 32;
constexpr int max_workers = 8;
constexpr int spare_buffers = 4;  // pictures taken while every worker is busy
constexpr int max_buffers = max_workers + spare_buffers;
constexpr int tsv_temp_slot = ring_slots;  // temp_create slots: the ring's, then these
constexpr int probe_temp_slot = ring_slots + 1;
static_assert(probe_temp_slot < temp_slots);

struct frame_slot {
  unsigned number = 0;  // the frame it holds; 0 while free
  bool encoded = false; // its file is written (or could not be): it may be handed over
  bool written = false;
  int error = 0;        // why it was not written
  bool rgb = false;      // the monitor gave no indexed picture: it waits in rgb_rows
  int buffer = -1;       // where its picture waits to be encoded
  int fd = -1;           // its temporary file
  int create_error = 0;  // why the temporary file could not be made
  char line[96];  // its line of frames.tsv
};

struct frame_buffer {
  uint8_t rows[png_indexed_rows_bytes];  // as the PNG holds them (filter bytes stay 0)
  uint8_t palette[256 * 3];
};
static frame_buffer buffers[max_buffers];
// The buffers free, the last freed on top (under ring_lock): the same few
// are used again and again.
static int free_buffers[max_buffers];
static int free_count = 0;

// A picture the monitor cannot give as indexes (a 400-line screen whose
// palette has no black) is kept as red, green, blue rows, one at a time:
// that room is touched only where such a screen is shown.
static uint8_t rgb_frame[monitor_frame_bytes];
static uint8_t rgb_rows[png_rgb_rows_bytes];
static bool rgb_rows_taken = false;  // under ring_lock

static char frames_dir[host_path_max];
static char tsv_path[host_path_max + 16];
static int tsv_fd = -1;
static off_t tsv_length = 0;

static frame_slot ring[ring_slots];
static pthread_t workers[max_workers];
static png_encoder encoders[max_workers];
static uint8_t encoded[max_workers][png_file_room];
static int worker_count = 0;

// Shared with the workers, under ring_lock.
static std::mutex ring_lock;
// Each waiter on a condition of its own, woken alone: a wake-up costs more
// than a frame's hand-over.
static std::condition_variable frame_waiting;  // workers: a frame to take
static std::condition_variable ring_moved;     // the run's thread: a slot free, all done
static bool run_waits = false;
static bool handing_over = false;              // a worker is handing frames over
static unsigned frames_shown = 0;      // frames handed to the ring
static unsigned frames_taken = 0;      // frames a worker has begun
static unsigned frames_done = 0;       // frames written (or given up), in order
static unsigned failed_frame = 0;      // the first frame not written; 0: none
static char failed_what[host_path_max + 32];
static char failed_reason[256];
static bool stopping = false;
static bool failure_told = false;      // main thread only

static void frame_name(char* out, size_t cap, unsigned number) {
  std::snprintf(out, cap, "%s/%06u.png", frames_dir, number);
}

static bool write_all(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Records why frame `number` (or the list) was not written; under ring_lock.
static void note_failure(unsigned number, const char* what, int error) {
  if (failed_frame != 0) return;
  failed_frame = number;
  std::snprintf(failed_what, sizeof failed_what, "%s", what);
  std::snprintf(failed_reason, sizeof failed_reason, "%s", std::strerror(error));
}

// The frame's line, then its file under its own name; outside ring_lock.
// When either cannot be written the failure is noted.
static void hand_over(int slot, unsigned number) {
  frame_slot& s = ring[slot];
  char path[host_path_max + 32];
  frame_name(path, sizeof path, number);
  const char* what = path;
  int error = s.error;
  if (s.written) {
    const size_t length = std::strlen(s.line);
    if (!hand_over_begin()) return;  // the process is ending
    if (!write_all(tsv_fd, s.line, length)) {
      what = tsv_path;
      error = errno;
    } else if (temp_commit(slot, path)) {
      hand_over_end();
      tsv_length += static_cast<off_t>(length);
      return;
    } else {
      error = errno;
    }
    // The list ends with the last frame there is: a line cut short, or the
    // line of a frame not renamed into place, goes.
    if (ftruncate(tsv_fd, tsv_length) != 0) {
      // It stays; the run ends on the failure all the same.
    }
    hand_over_end();
  }
  std::lock_guard<std::mutex> hold(ring_lock);
  note_failure(number, what, error);
}

// Hands over every frame that is next in order and encoded; under ring_lock
// (`hold`), which it lets go while it writes. One worker at a time.
static void hand_over_in_order(std::unique_lock<std::mutex>& hold) {
  if (handing_over) return;
  handing_over = true;
  for (;;) {
    const unsigned number = frames_done + 1;
    const int slot = static_cast<int>((number - 1) % ring_slots);
    frame_slot& s = ring[slot];
    if (number > frames_shown || s.number != number || !s.encoded) break;
    const bool go_on = failed_frame == 0;
    hold.unlock();
    if (go_on) hand_over(slot, number);
    temp_discard(slot);  // a frame given up, after a failure
    hold.lock();
    frames_done = number;
    s.number = 0;
    s.encoded = false;
    if (run_waits) ring_moved.notify_one();
  }
  handing_over = false;
}

static void* work(void* which) {
  const int worker = static_cast<int>(reinterpret_cast<intptr_t>(which));
  pthread_setname_np(pthread_self(), "frames");
  png_encoder* encoder = &encoders[worker];
  uint8_t* out = encoded[worker];
  for (;;) {
    int slot;
    {
      std::unique_lock<std::mutex> hold(ring_lock);
      frame_waiting.wait(hold, [] { return frames_taken < frames_shown || stopping; });
      if (frames_taken == frames_shown) return nullptr;
      slot = static_cast<int>(frames_taken++ % ring_slots);
    }
    frame_slot& s = ring[slot];
    int error = s.create_error;
    bool written = false;
    if (s.fd >= 0) {
      const frame_buffer& b = buffers[s.buffer];
      const size_t length = s.rgb ? png_encode(encoder, rgb_rows, nullptr, out) : png_encode(encoder, b.rows, b.palette, out);
      written = write_all(s.fd, out, length);
      if (!written) error = errno;
      if (close(s.fd) != 0 && written) {
        written = false;
        error = errno;
      }
      s.fd = -1;
    }
    std::unique_lock<std::mutex> hold(ring_lock);
    s.written = written;
    s.error = error;
    s.encoded = true;
    free_buffers[free_count++] = s.buffer;
    s.buffer = -1;
    if (s.rgb) rgb_rows_taken = false;
    if (run_waits) ring_moved.notify_one();
    hand_over_in_order(hold);
  }
}

// How many processors the process may run on.
static int processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// The workers, once a viewer run first looks for a screen; they hold off the
// signals that end the process, which the run's own thread then takes.
static void frames_close();

// The folder is held by one run at a time: a second would mix its frames
// and list with the first's.
static int folder_lock = -1;

static bool hold_folder() {
  if (folder_lock >= 0) return true;
  folder_lock = open(frames_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_lock >= 0 && flock(folder_lock, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  if (folder_lock >= 0) close(folder_lock);
  folder_lock = -1;
  // A file system without such locks holds nobody back.
  if (error != EWOULDBLOCK && error != EINTR) return true;
  char setting[sizeof frames_dir + 32];
  char reason[sizeof frames_dir + 64];
  std::snprintf(setting, sizeof setting, "DATVISTA_SCREEN=frames:%s", frames_dir);
  std::snprintf(reason, sizeof reason, "frames folder %s is in use by another run", frames_dir);
  presenter_refuse(setting, reason);
  return false;
}

static bool frames_open() {
  if (worker_count > 0) return true;
  if (!hold_folder()) return false;
  // An exit that did not close the presenter still stops the workers before
  // the locks they wait on are destroyed.
  static bool close_at_exit = false;
  if (!close_at_exit) close_at_exit = std::atexit(frames_close) == 0;
  int wanted = processors() - 1;
  wanted = wanted < 1 ? 1 : wanted > max_workers ? max_workers : wanted;
  signals_hold();
  for (int i = 0; i < wanted; ++i) {
    if (!png_encoder_start(&encoders[i]) ||
        pthread_create(&workers[i], nullptr, work, reinterpret_cast<void*>(static_cast<intptr_t>(i))) != 0)
      break;
    worker_count = i + 1;
  }
  signals_release();
  // Every worker busy, and a picture or two more taken meanwhile.
  free_count = 0;
  for (int i = worker_count + spare_buffers - 1; i >= 0; --i) free_buffers[free_count++] = i;
  return worker_count > 0;
}

// Tells the presenter contract of a frame not written; from the run's thread.
static void tell_failure() {
  if (failure_told) return;
  std::lock_guard<std::mutex> hold(ring_lock);
  if (failed_frame == 0) return;
  failure_told = true;
  presenter_fail(presenter_fault::frame_not_written, failed_what, failed_reason);
}

// Waits until every frame shown is written or given up.
static void frames_settle() {
  if (worker_count == 0) return;
  {
    std::unique_lock<std::mutex> hold(ring_lock);
    run_waits = true;
    ring_moved.wait(hold, [] { return frames_done == frames_shown; });
    run_waits = false;
  }
  tell_failure();
}

// frames.tsv, new for this run: made under a fresh name, then renamed over
// whatever was there; the run writes to its own file from then on.
static bool start_list() {
  std::snprintf(tsv_path, sizeof tsv_path, "%s/frames.tsv", frames_dir);
  tsv_fd = temp_create(tsv_temp_slot, frames_dir, "frames.tsv");
  if (tsv_fd >= 0 && temp_commit(tsv_temp_slot, tsv_path)) return true;
  const int error = errno;
  temp_discard(tsv_temp_slot);
  if (tsv_fd >= 0) close(tsv_fd);
  tsv_fd = -1;
  std::lock_guard<std::mutex> hold(ring_lock);
  note_failure(frames_shown + 1, tsv_path, error);
  return false;
}

static void show_frame(const picture_caption& now) {
  tell_failure();
  if (failure_told || worker_count == 0) return;
  if (tsv_fd < 0 && !start_list()) {
    tell_failure();
    return;
  }
  const unsigned number = frames_shown + 1;
  const int slot = static_cast<int>((number - 1) % ring_slots);
  frame_slot& s = ring[slot];
  {
    std::unique_lock<std::mutex> hold(ring_lock);
    run_waits = true;
    ring_moved.wait(hold, [&] { return s.number == 0 && free_count > 0; });
    run_waits = false;
    s.buffer = free_buffers[--free_count];
  }
  frame_buffer& b = buffers[s.buffer];
  s.rgb = !monitor_indexed(b.rows + 1, b.palette, png_indexed_row);
  if (s.rgb) {
    {
      std::unique_lock<std::mutex> hold(ring_lock);
      run_waits = true;
      ring_moved.wait(hold, [] { return !rgb_rows_taken; });
      run_waits = false;
      rgb_rows_taken = true;
    }
    monitor_frame(rgb_frame);
    png_rgb_rows(rgb_frame, rgb_rows);
  }
  // The names as they are shown: no tab or line end of a name splits the line.
  std::snprintf(s.line, sizeof s.line, "%06u.png\t%s\t%s\t%s\n", number, now.archive, now.picture,
                now.saving ? "saved" : "shown");
  char name[32];
  std::snprintf(name, sizeof name, "%06u.png", number);
  s.fd = temp_create(slot, frames_dir, name);
  s.create_error = s.fd < 0 ? errno : 0;
  std::lock_guard<std::mutex> hold(ring_lock);
  s.number = number;
  frames_shown = number;
  frame_waiting.notify_one();
}

static int frames_poll_key() {
  tell_failure();
  return stdin_key_poll();
}

// A wait blocks only once its frame is out, so that whoever answers waits
// when it appears finds the program waiting.
static void frames_wait_for_input() {
  frames_settle();
  if (!failure_told) stdin_wait_for_input();
}

static void frames_close() {
  frames_settle();
  {
    std::lock_guard<std::mutex> hold(ring_lock);
    stopping = true;
  }
  frame_waiting.notify_all();
  for (int i = 0; i < worker_count; ++i) {
    pthread_join(workers[i], nullptr);
    png_encoder_stop(&encoders[i]);
  }
  worker_count = 0;
  stopping = false;
  if (tsv_fd >= 0) close(tsv_fd);
  tsv_fd = -1;
  if (folder_lock >= 0) close(folder_lock);
  folder_lock = -1;
}

static const presenter frames_presenter = {frames_open,       show_frame,          frames_poll_key, frames_wait_for_input,
                                           stdin_input_ended, stdin_keys_scripted, frames_close};

// A file made and removed again: the folder can be written.
static bool can_write(const char* dir) {
  const int fd = temp_create(probe_temp_slot, dir, "datvista-probe");
  if (fd < 0) return false;
  const int error = errno;
  close(fd);
  temp_discard(probe_temp_slot);
  errno = error;
  return true;
}

const presenter* frames_presenter_start(const char* dir, char* why, size_t cap) {
  struct stat st;
  if (std::strlen(dir) >= sizeof frames_dir) {
    std::snprintf(why, cap, "the frames folder's path is too long");
    return nullptr;
  }
  if (stat(dir, &st) != 0) {
    std::snprintf(why, cap, "frames folder %s: %s", dir, std::strerror(errno));
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::snprintf(why, cap, "frames folder %s: not a folder", dir);
    return nullptr;
  }
  if (!can_write(dir)) {
    std::snprintf(why, cap, "frames folder %s cannot be written: %s", dir, std::strerror(errno));
    return nullptr;
  }
  std::strcpy(frames_dir, dir);
  frames_shown = frames_taken = frames_done = failed_frame = 0;
  failure_told = false;
  tsv_length = 0;
  presenter_on_settle(frames_settle);
  return &frames_presenter;
}
