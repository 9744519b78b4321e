#include "stream/cache_stream.h"

#include "platform/dos_file.h"

int16_t ems_state = -2;
ems_handle cache_handle = 0;
int64_t cache_size = 0;
int64_t cache_pos = 0;
FILE* cached_stream = nullptr;
const char cache_label[8] = {'E', 'F', '_', 'T', 'M', 'P', 0, 0};

// Placeholder until the EMS copy lands: plain streams only.
FILE* cache_open(const char* name, const char* mode) {
  if (mode[0] == 'r' && mode[1] == 'b' && mode[2] == '-' && mode[3] == 0) mode = "rb";
  return dos_fopen(name, mode);
}

uint16_t cache_read(void* buffer, uint16_t size, uint16_t count, FILE* stream) {
  return static_cast<uint16_t>(std::fread(buffer, size, count, stream));
}

int cache_seek(FILE* stream, int64_t offset, int origin) {
  return fseeko(stream, static_cast<off_t>(offset), origin);
}

int64_t cache_tell(FILE* stream) { return ftello(stream); }
int cache_close(FILE* stream) { return std::fclose(stream); }
void ems_release_leftover() {}

void cache_stream_reset() {
  ems_state = -2;
  cache_handle = 0;
  cache_size = 0;
  cache_pos = 0;
  cached_stream = nullptr;
}
