#include "platform/present/frames.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/host/caption.h"
#include "platform/host/dos_path.h"
#include "platform/pc98/monitor.h"
#include "platform/present/frames_png.h"

namespace {

// Frames wait in a ring for the workers, which encode them in any order and
// write each to its file; they are handed over in order (each frame's line
// goes to frames.tsv, then its file is put in place) by whichever worker
// finishes the oldest frame not yet handed over, so that none waits for a
// slower one. Four slots a worker keep the run's thread from waiting for room
// on a busy machine. A frame's picture (300 KB) is kept in a buffer of its
// own only until it is encoded: a few more buffers than workers are enough,
// and only those in use are ever touched.
constexpr int ring_slots = 32;
constexpr int max_workers = 8;
constexpr int spare_buffers = 4;  // pictures taken while every worker is busy
constexpr int max_buffers = max_workers + spare_buffers;

struct frame_slot {
  unsigned number = 0;   // the frame it holds; 0 while free
  bool encoded = false;  // its file is written (or could not be): it may be handed over
  int error = 0;         // why its file could not be made or written
  bool rgb = false;      // the monitor gave no indexed picture: it waits in rgb_rows
  int buffer = -1;       // where its picture waits to be encoded
  whole_file file;       // being made
  char line[96];         // its line of frames.tsv
};

struct frame_buffer {
  uint8_t rows[png_indexed_rows_bytes];  // as the PNG holds them (filter bytes stay 0)
  uint8_t palette[256 * 3];
};

// Room that is not touched before it is used (no value given): a large one
// is the system's fresh pages until then.
template <class T>
std::unique_ptr<T[]> untouched(size_t count) {
  return std::unique_ptr<T[]>(new T[count]);
}

// A worker's own: its compressor and the room its PNG is encoded into.
struct worker {
  std::thread thread;
  png_encoder encoder;
  std::unique_ptr<uint8_t[]> encoded;
};

class frames_presenter final : public presenter {
 public:
  frames_presenter(host& system, console& out, const char* dir) : system_(system), out_(out), dir_(dir) {
    tsv_path_ = dir_ + "/frames.tsv";
  }
  ~frames_presenter() override { close(); }

  open_result open() override;
  const std::string& converting_note() const override { return no_note_; }
  screen_status show(const picture_caption& caption) override;
  int poll_key(screen_status* status) override;
  // A wait blocks only once its frame is out, so that whoever answers waits
  // when it appears finds the program waiting.
  void wait_for_input() override {
    if (settle().ok()) system_.key_wait();
  }
  bool input_ended() override { return !failure().ok() || system_.keys_ended(); }
  bool keys_are_script() override { return system_.keys_source() == key_source::script; }
  screen_status settle() override;
  void close() override;

 private:
  std::string frame_path(unsigned number) const {
    char name[16];
    std::snprintf(name, sizeof name, "/%06u.png", number);
    return dir_ + name;
  }
  bool hold_folder();
  bool start_list();
  void note_failure(unsigned number, const std::string& what, int error);
  screen_status failure();
  void hand_over(frame_slot& s, unsigned number);
  void hand_over_in_order(std::unique_lock<std::mutex>& hold);
  void work(worker& me);

  host& system_;
  console& out_;
  const std::string dir_;
  std::string tsv_path_;
  const std::string no_note_;

  folder_lock folder_;
  bool folder_held_ = false;
  log_file tsv_;
  bool tsv_open_ = false;
  int64_t tsv_length_ = 0;  // the bytes of whole lines in frames.tsv

  std::vector<std::unique_ptr<worker>> workers_;
  frame_slot ring_[ring_slots];
  std::unique_ptr<frame_buffer[]> buffers_;
  // The buffers free, the last freed on top (under ring_lock_): the same few
  // are used again and again.
  int free_buffers_[max_buffers] = {};
  int free_count_ = 0;
  // A picture the monitor cannot give as indexes (a 400-line screen whose
  // palette has no black) is kept as red, green, blue rows, one at a time:
  // that room is touched only where such a screen is shown.
  std::unique_ptr<uint8_t[]> rgb_frame_;
  std::unique_ptr<uint8_t[]> rgb_rows_;
  bool rgb_rows_taken_ = false;  // under ring_lock_

  // Shared with the workers, under ring_lock_. Each waiter on a condition of
  // its own, woken alone: a wake-up costs more than a frame's hand-over.
  std::mutex ring_lock_;
  std::condition_variable frame_waiting_;  // workers: a frame to take
  std::condition_variable ring_moved_;     // the run's thread: a slot free, all done
  bool run_waits_ = false;
  bool handing_over_ = false;  // a worker is handing frames over
  unsigned frames_shown_ = 0;  // frames handed to the ring
  unsigned frames_taken_ = 0;  // frames a worker has begun
  unsigned frames_done_ = 0;   // frames written (or given up), in order
  unsigned failed_frame_ = 0;  // the first frame not written; 0: none
  screen_status failed_;
  bool stopping_ = false;
};

// Records why frame `number` (or the list) was not written; under ring_lock_.
void frames_presenter::note_failure(unsigned number, const std::string& what, int error) {
  if (failed_frame_ != 0) return;
  failed_frame_ = number;
  failed_.fault = presenter_fault::frame_not_written;
  failed_.what = what;
  failed_.reason = system_.error_text(error);
}

screen_status frames_presenter::failure() {
  std::lock_guard<std::mutex> hold(ring_lock_);
  return failed_;
}

// The frame's line, then its file under its own name; outside ring_lock_,
// within a step that the end from outside does not cut in two. When either
// cannot be written the failure is noted.
void frames_presenter::hand_over(frame_slot& s, unsigned number) {
  std::string what = frame_path(number);
  int error = s.error;
  if (error == 0) {
    const size_t length = std::strlen(s.line);
    if (!system_.step_begin()) return;  // the process is ending
    error = system_.write_log(tsv_, s.line, length, false);
    if (error != 0) {
      what = tsv_path_;
    } else if (system_.commit(s.file, &error) == commit_end::placed) {
      system_.step_end();
      tsv_length_ += static_cast<int64_t>(length);
      return;
    }
    // The list ends with the last frame there is: a line cut short, or the
    // line of a frame not put in place, goes. Where it cannot, the run ends
    // on the failure all the same.
    system_.cut_log(tsv_, tsv_length_);
    system_.step_end();
  }
  std::lock_guard<std::mutex> hold(ring_lock_);
  note_failure(number, what, error);
}

// Hands over every frame that is next in order and encoded; under ring_lock_
// (`hold`), which it lets go while it writes. One worker at a time.
void frames_presenter::hand_over_in_order(std::unique_lock<std::mutex>& hold) {
  if (handing_over_) return;
  handing_over_ = true;
  for (;;) {
    const unsigned number = frames_done_ + 1;
    frame_slot& s = ring_[(number - 1) % ring_slots];
    if (number > frames_shown_ || s.number != number || !s.encoded) break;
    const bool go_on = failed_frame_ == 0;
    hold.unlock();
    if (go_on) hand_over(s, number);
    system_.discard(s.file);  // a frame given up, after a failure
    hold.lock();
    frames_done_ = number;
    s.number = 0;
    s.encoded = false;
    if (run_waits_) ring_moved_.notify_one();
  }
  handing_over_ = false;
}

void frames_presenter::work(worker& me) {
  // The end from outside is taken by the run's own thread.
  system_.hold_endings_here();
  uint8_t* out = me.encoded.get();
  for (;;) {
    frame_slot* s;
    {
      std::unique_lock<std::mutex> hold(ring_lock_);
      frame_waiting_.wait(hold, [this] { return frames_taken_ < frames_shown_ || stopping_; });
      if (frames_taken_ == frames_shown_) return;
      s = &ring_[frames_taken_++ % ring_slots];
    }
    int error = s->error;
    if (error == 0) {
      const frame_buffer& b = buffers_[s->buffer];
      const size_t length = s->rgb ? png_encode(&me.encoder, rgb_rows_.get(), nullptr, out)
                                   : png_encode(&me.encoder, b.rows, b.palette, out);
      error = system_.write(s->file, out, length);
    }
    std::unique_lock<std::mutex> hold(ring_lock_);
    s->error = error;
    s->encoded = true;
    free_buffers_[free_count_++] = s->buffer;
    s->buffer = -1;
    if (s->rgb) rgb_rows_taken_ = false;
    if (run_waits_) ring_moved_.notify_one();
    hand_over_in_order(hold);
  }
}

// The folder is held by one run at a time: a second would mix its frames and
// list with the first's. A file system without such locks holds nobody back.
bool frames_presenter::hold_folder() {
  if (folder_held_) return true;
  const int error = system_.hold_folder(dir_.c_str(), &folder_);
  folder_held_ = error == 0;
  if (error != EWOULDBLOCK && error != EINTR) return true;
  const std::string setting = "DATVISTA_SCREEN=frames:" + dir_;
  const std::string reason = "frames folder " + dir_ + " is in use by another run";
  out_.error_line(setting.c_str(), reason.c_str());
  return false;
}

// The workers, once a viewer run first looks for a screen; they leave the end
// from outside to the run's own thread.
open_result frames_presenter::open() {
  if (!workers_.empty()) return open_result::opened;
  if (!hold_folder()) return open_result::refused;
  int wanted = system_.processors() - 1;
  wanted = wanted < 1 ? 1 : wanted > max_workers ? max_workers : wanted;
  buffers_ = untouched<frame_buffer>(static_cast<size_t>(wanted + spare_buffers));
  rgb_frame_ = untouched<uint8_t>(monitor_frame_bytes);
  rgb_rows_ = untouched<uint8_t>(png_rgb_rows_bytes);
  for (int i = 0; i < wanted; ++i) {
    auto w = std::make_unique<worker>();
    if (!png_encoder_start(&w->encoder)) break;
    w->encoded = untouched<uint8_t>(png_file_room);
    worker& started = *w;
    workers_.push_back(std::move(w));
    try {
      started.thread = std::thread(&frames_presenter::work, this, std::ref(started));
    } catch (const std::system_error&) {
      // The system gives no more threads: those there are will do.
      png_encoder_stop(&started.encoder);
      workers_.pop_back();
      break;
    }
  }
  // Every worker busy, and a picture or two more taken meanwhile.
  free_count_ = 0;
  for (int i = static_cast<int>(workers_.size()) + spare_buffers - 1; i >= 0; --i) free_buffers_[free_count_++] = i;
  return workers_.empty() ? open_result::converting : open_result::opened;
}

// Waits until every frame shown is written or given up.
screen_status frames_presenter::settle() {
  if (workers_.empty()) return failure();
  std::unique_lock<std::mutex> hold(ring_lock_);
  run_waits_ = true;
  ring_moved_.wait(hold, [this] { return frames_done_ == frames_shown_; });
  run_waits_ = false;
  return failed_;
}

// frames.tsv, new for this run: a fresh file under its name, whatever was
// there (a link planted there is replaced, never followed).
bool frames_presenter::start_list() {
  const int error = system_.open_log(tsv_path_.c_str(), true, &tsv_);
  tsv_open_ = error == 0;
  if (tsv_open_) return true;
  std::lock_guard<std::mutex> hold(ring_lock_);
  note_failure(frames_shown_ + 1, tsv_path_, error);
  return false;
}

screen_status frames_presenter::show(const picture_caption& now) {
  screen_status status = failure();
  if (!status.ok() || workers_.empty()) return status;
  if (!tsv_open_ && !start_list()) return failure();
  const unsigned number = frames_shown_ + 1;
  frame_slot& s = ring_[(number - 1) % ring_slots];
  {
    std::unique_lock<std::mutex> hold(ring_lock_);
    run_waits_ = true;
    ring_moved_.wait(hold, [&] { return s.number == 0 && free_count_ > 0; });
    run_waits_ = false;
    s.buffer = free_buffers_[--free_count_];
  }
  frame_buffer& b = buffers_[s.buffer];
  s.rgb = !monitor_indexed(b.rows + 1, b.palette, png_indexed_row);
  // Each row's filter byte: none. The buffer's room was never cleared.
  for (int y = 0; y < monitor_height && !s.rgb; ++y) b.rows[y * png_indexed_row] = 0;
  if (s.rgb) {
    {
      std::unique_lock<std::mutex> hold(ring_lock_);
      run_waits_ = true;
      ring_moved_.wait(hold, [this] { return !rgb_rows_taken_; });
      run_waits_ = false;
      rgb_rows_taken_ = true;
    }
    monitor_frame(rgb_frame_.get());
    png_rgb_rows(rgb_frame_.get(), rgb_rows_.get());
  }
  // The names as they are shown: no tab or line end of a name splits the line.
  std::snprintf(s.line, sizeof s.line, "%06u.png\t%s\t%s\t%s\n", number, now.archive, now.picture,
                now.saving ? "saved" : "shown");
  s.error = system_.create_whole(frame_path(number).c_str(), create_rules{}, &s.file);
  std::lock_guard<std::mutex> hold(ring_lock_);
  s.number = number;
  frames_shown_ = number;
  frame_waiting_.notify_one();
  return {};
}

int frames_presenter::poll_key(screen_status* status) {
  *status = failure();
  return status->ok() ? system_.key_poll() : -1;
}

void frames_presenter::close() {
  if (!workers_.empty()) {
    settle();
    {
      std::lock_guard<std::mutex> hold(ring_lock_);
      stopping_ = true;
    }
    frame_waiting_.notify_all();
    for (auto& w : workers_) {
      w->thread.join();
      png_encoder_stop(&w->encoder);
    }
    workers_.clear();
    stopping_ = false;
  }
  if (tsv_open_) system_.close_log(tsv_);
  tsv_open_ = false;
  if (folder_held_) system_.release_folder(folder_);
  folder_held_ = false;
}

}  // namespace

std::unique_ptr<presenter> frames_presenter_start(host& system, console& out, const char* dir, std::string* why) {
  const std::string folder = dir;
  if (folder.size() >= host_path_max) {
    *why = "the frames folder's path is too long";
    return nullptr;
  }
  entry_facts facts;
  int error = 0;
  if (!system.facts(dir, true, &facts, &error)) {
    *why = "frames folder " + folder + ": " + system.error_text(error);
    return nullptr;
  }
  if (facts.kind != entry_kind::folder) {
    *why = "frames folder " + folder + ": not a folder";
    return nullptr;
  }
  // A file made and removed again: the folder can be written.
  whole_file probe;
  error = system.create_whole((folder + "/datvista-probe").c_str(), create_rules{}, &probe);
  if (error != 0) {
    *why = "frames folder " + folder + " cannot be written: " + system.error_text(error);
    return nullptr;
  }
  system.discard(probe);
  return std::make_unique<frames_presenter>(system, out, dir);
}
