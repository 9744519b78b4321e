#include "platform/pc98/trace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc98/trace.h"

static FILE* file = nullptr;
static const char* file_path = nullptr;

// At the process's end: the last block written; a trace that could not be
// written whole says so on standard error.
static void close_at_exit() {
  int error = trace_flush();
  trace_write_to(nullptr);
  if (std::fflush(file) != 0 && error == 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  file = nullptr;
  if (error) std::fprintf(stderr, "datvista: DATVISTA_TRACE=%s: %s\n", file_path, std::strerror(error));
}

bool trace_file_open(const char* path, char* why, size_t why_size) {
  if (!path) return true;
  file = std::fopen(path, "we");
  if (!file) {
    std::snprintf(why, why_size, "%s", std::strerror(errno));
    return false;
  }
  file_path = path;
  trace_write_to(file);
  std::atexit(close_at_exit);
  return true;
}
