#include "platform/present/frames.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/pc98/monitor.h"
#include "platform/stdin_keys.h"

static char frames_dir[host_path_max];
static unsigned frame_count = 0;
static bool warned = false;
static uint8_t frame[monitor_frame_bytes];

// Writes `rgb` as a PNG; false (errno set) when the file cannot be written.
// Speed over size: these are screenshots taken while the user waits.
static bool write_png(const char* path, const uint8_t* rgb) {
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, monitor_width, monitor_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < monitor_height; ++y) png_write_row(png, rgb + y * monitor_width * 3);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(out) != 0) ok = false;
  if (!ok && errno == 0) errno = EIO;
  return ok;
}

static void show_frame() {
  ++frame_count;
  char path[host_path_max + 32];
  char partial[host_path_max + 32];
  std::snprintf(path, sizeof path, "%s/%06u.png", frames_dir, frame_count);
  std::snprintf(partial, sizeof partial, "%s/.%06u.png.part", frames_dir, frame_count);
  monitor_frame(frame);
  errno = 0;
  if (write_png(partial, frame) && std::rename(partial, path) == 0) return;
  // The pictures are the run's work, the frames only a view of it: say so
  // once and go on.
  if (!warned) std::fprintf(stderr, "datvista: %s: %s\n", path, std::strerror(errno));
  warned = true;
  std::remove(partial);
}

static const presenter frames_presenter = {presenter_open_always, show_frame,        stdin_key_poll,
                                           stdin_wait_for_input,  stdin_input_ended, presenter_close_nothing};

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
  std::strcpy(frames_dir, dir);
  frame_count = 0;
  warned = false;
  return &frames_presenter;
}
