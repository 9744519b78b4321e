#include "platform/console.h"

#include <cstdio>
#include <cstring>

// Placeholder: UTF-8 only. The locale-dependent encoding replaces this.
static console_sink_fn console_sink = nullptr;

static void emit(const char* data, size_t size) {
  if (console_sink) {
    console_sink(data, size);
  } else {
    std::fwrite(data, 1, size, stdout);
  }
}

void console_write(const char* text) { emit(text, std::strlen(text)); }
void console_write_raw(const char* bytes) { emit(bytes, std::strlen(bytes)); }
void console_flush() { std::fflush(stdout); }
console_encoding console_current_encoding() { return console_encoding::utf8; }
long utf8_to_shift_jis(const char*, char*, size_t) { return -1; }
void console_set_sink(console_sink_fn sink) { console_sink = sink; }
void console_set_encoding(console_encoding) {}
void console_reset() { console_sink = nullptr; }
