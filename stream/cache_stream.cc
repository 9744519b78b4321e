#include "stream/cache_stream.h"

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/host/dos_file.h"

const char cache_label[8] = {'E', 'F', '_', 'T', 'M', 'P', 0, 0};

namespace {

cache_state state;

// The archive open now ("rb-"), which no output file may be.
FILE* archive_stream = nullptr;
host_file_id archive_id;

void probe_ems() {
  if (state.ems == -2) state.ems = ml_ems_present() ? 0 : -1;
}

bool is_cached(FILE* stream) { return state.ems == 1 && stream != nullptr && stream == state.cached; }

// Copies the whole file into a new labelled handle; 0 when it cannot.
ems_handle copy_into_ems(const char* name, int64_t size) {
  // The fill reports its count as a signed 32-bit number.
  if (size <= 0 || size > INT32_MAX) return 0;
  ems_handle handle = ml_ems_reserve(static_cast<uint32_t>(size));
  if (handle == 0) return 0;
  ml_ems_label_handle(handle, cache_label);  // a clash is harmless: cache_close releases by handle
  int fd = dos_open_read(name);
  int32_t copied = fd < 0 ? -1 : ml_ems_fill_from_file(fd, handle, 0, static_cast<uint32_t>(size));
  if (fd >= 0) dos_close(fd);
  if (copied != size) {
    ml_ems_release(handle);
    return 0;
  }
  return handle;
}

// An archive's stream, from the EMS copy where it can be had.
FILE* open_archive(const char* name) {
  int64_t size = 0;
  if (state.ems != 0 || !dos_file_size(name, &size)) return dos_fopen(name, "rb");
  ems_handle handle = copy_into_ems(name, size);
  if (handle == 0) return dos_fopen(name, "rb");

  state.ems = 1;
  state.handle = handle;
  state.size = size;
  state.pos = 0;
  // A real stream on the file stands for the copy; it is never read through.
  FILE* stream = dos_fopen(name, "rb");
  if (!stream) {
    int error = errno;
    ml_ems_release(handle);
    state.ems = 0;
    errno = error;
    return nullptr;
  }
  state.cached = stream;
  return stream;
}

}  // namespace

FILE* cache_open(const char* name, const char* mode) {
  probe_ems();
  if (std::strcmp(mode, "wb") == 0) return dos_create(name, archive_stream ? &archive_id : nullptr);
  if (std::strcmp(mode, "rb-") != 0) return dos_fopen(name, mode);
  FILE* stream = open_archive(name);
  if (stream && dos_file_id(stream, &archive_id)) archive_stream = stream;
  return stream;
}

uint16_t cache_read(void* buffer, uint16_t size, uint16_t count, FILE* stream) {
  if (!is_cached(stream)) return static_cast<uint16_t>(std::fread(buffer, size, count, stream));
  if (size == 0 || count == 0 || state.pos >= state.size) return 0;  // as fread gives
  uint32_t total = uint32_t{size} * count;
  int64_t remaining = state.size - state.pos;
  uint32_t items = total <= remaining ? count : static_cast<uint32_t>(remaining / size);
  uint32_t bytes = items * size;
  if (bytes > 0) ml_ems_copy_out(state.handle, static_cast<uint32_t>(state.pos), buffer, bytes);
  state.pos += bytes;
  return static_cast<uint16_t>(items);
}

void cache_read_zero_filled(FILE* stream, void* buffer, uint16_t bytes) {
  const uint16_t got = cache_read(buffer, 1, bytes, stream);
  std::memset(static_cast<uint8_t*>(buffer) + got, 0, bytes - got);
}

int cache_seek(FILE* stream, int64_t offset, int origin) {
  if (!is_cached(stream)) return fseeko(stream, static_cast<off_t>(offset), origin);
  int64_t base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = state.pos; break;
    case SEEK_END: base = state.size; break;
    default: return -1;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  state.pos = target;
  return 0;
}

int64_t cache_tell(FILE* stream) { return is_cached(stream) ? state.pos : ftello(stream); }

int cache_close(FILE* stream) {
  if (dos_create_owns(stream)) return dos_create_end(stream, !std::ferror(stream)) == create_end::placed ? 0 : EOF;
  if (stream == archive_stream) archive_stream = nullptr;
  if (is_cached(stream)) {
    state.ems = 0;
    state.cached = nullptr;
    ml_ems_release(state.handle);
  }
  return std::fclose(stream);
}

void ems_release_leftover() {
  probe_ems();
  if (state.ems == -1) return;
  ems_handle leftover = ml_ems_lookup_label(cache_label);
  if (leftover != 0) ml_ems_release(leftover);
}

const cache_state& cache_stream_state() { return state; }

void cache_stream_reset() {
  archive_stream = nullptr;
  state = cache_state{};
}

void cache_read_at(FILE* stream, int64_t offset, std::span<uint8_t> out) {
  constexpr size_t piece = 32768;
  for (size_t done = 0; done < out.size(); done += piece) {
    const size_t length = std::min(piece, out.size() - done);
    cache_seek(stream, offset + static_cast<int64_t>(done), 0);
    cache_read_zero_filled(stream, out.data() + done, static_cast<uint16_t>(length));
  }
}
