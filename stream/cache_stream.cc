#include "stream/cache_stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

const char cache_label[8] = {'E', 'F', '_', 'T', 'M', 'P', 0, 0};

void cache_stream::probe_ems() {
  if (state_.ems == -2) state_.ems = ml_ems_present() ? 0 : -1;
}

bool cache_stream::is_cached(FILE* stream) const {
  return state_.ems == 1 && stream != nullptr && stream == state_.cached;
}

// Copies the whole file into a new labelled handle; 0 when it cannot.
ems_handle cache_stream::copy_into_ems(const char* name, int64_t size) {
  // The fill reports its count as a signed 32-bit number.
  if (size <= 0 || size > INT32_MAX) return 0;
  ems_handle handle = ml_ems_reserve(static_cast<uint32_t>(size));
  if (handle == 0) return 0;
  ml_ems_label_handle(handle, cache_label);  // a clash is harmless: close releases by handle
  int error = 0;
  FILE* file = system_.open_read(name, &error);
  int32_t copied = file ? ml_ems_fill_from_file(file, handle, 0, static_cast<uint32_t>(size)) : -1;
  if (file) std::fclose(file);
  if (copied != size) {
    ml_ems_release(handle);
    return 0;
  }
  return handle;
}

// An archive's stream, from the EMS copy where it can be had.
FILE* cache_stream::open_archive(const char* name, int* error) {
  entry_facts facts;
  if (state_.ems != 0 || !system_.facts(name, true, &facts, error)) return system_.open_read(name, error);
  ems_handle handle = copy_into_ems(name, facts.size);
  if (handle == 0) return system_.open_read(name, error);

  state_.ems = 1;
  state_.handle = handle;
  state_.size = facts.size;
  state_.pos = 0;
  // A real stream on the file stands for the copy; it is never read through.
  FILE* stream = system_.open_read(name, error);
  if (!stream) {
    ml_ems_release(handle);
    state_.ems = 0;
    return nullptr;
  }
  state_.cached = stream;
  return stream;
}

FILE* cache_stream::open(const char* name, const char* mode, int* error) {
  probe_ems();
  if (std::strcmp(mode, "rb-") != 0) return system_.open_read(name, error);
  FILE* stream = open_archive(name, error);
  entry_facts facts;
  if (stream && system_.facts_of(stream, &facts)) {
    archive_stream_ = stream;
    archive_id_ = facts.id;
  }
  return stream;
}

int cache_stream::create(const char* name, whole_file* out) {
  probe_ems();
  create_rules rules;
  if (archive_stream_) rules.keep = &archive_id_;
  return system_.create_whole(name, rules, out);
}

uint16_t cache_stream::read(void* buffer, uint16_t size, uint16_t count, FILE* stream) {
  if (!is_cached(stream)) return static_cast<uint16_t>(std::fread(buffer, size, count, stream));
  if (size == 0 || count == 0 || state_.pos >= state_.size) return 0;  // as fread gives
  uint32_t total = uint32_t{size} * count;
  int64_t remaining = state_.size - state_.pos;
  uint32_t items = total <= remaining ? count : static_cast<uint32_t>(remaining / size);
  uint32_t bytes = items * size;
  if (bytes > 0) ml_ems_copy_out(state_.handle, static_cast<uint32_t>(state_.pos), buffer, bytes);
  state_.pos += bytes;
  return static_cast<uint16_t>(items);
}

void cache_stream::read_zero_filled(FILE* stream, void* buffer, uint16_t bytes) {
  const uint16_t got = read(buffer, 1, bytes, stream);
  std::memset(static_cast<uint8_t*>(buffer) + got, 0, bytes - got);
}

int cache_stream::seek(FILE* stream, int64_t offset, int origin) {
  if (!is_cached(stream)) return system_.seek_file(stream, offset, origin);
  int64_t base = 0;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = state_.pos; break;
    case SEEK_END: base = state_.size; break;
    default: return -1;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  state_.pos = target;
  return 0;
}

void cache_stream::read_at(FILE* stream, int64_t offset, std::span<uint8_t> out) {
  constexpr size_t piece = 32768;
  for (size_t done = 0; done < out.size(); done += piece) {
    const size_t length = out.size() - done < piece ? out.size() - done : piece;
    seek(stream, offset + static_cast<int64_t>(done), 0);
    read_zero_filled(stream, out.data() + done, static_cast<uint16_t>(length));
  }
}

int64_t cache_stream::tell(FILE* stream) { return is_cached(stream) ? state_.pos : system_.tell_file(stream); }

int cache_stream::close(FILE* stream) {
  if (stream == archive_stream_) archive_stream_ = nullptr;
  if (is_cached(stream)) {
    state_.ems = 0;
    state_.cached = nullptr;
    ml_ems_release(state_.handle);
  }
  return std::fclose(stream);
}

void cache_stream::release_leftover() {
  probe_ems();
  if (state_.ems == -1) return;
  ems_handle leftover = ml_ems_lookup_label(cache_label);
  if (leftover != 0) ml_ems_release(leftover);
}
