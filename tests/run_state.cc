#include "tests/run_state.h"

namespace {

std::unique_ptr<test_io_parts> parts;
void (*console_sink)(const char* data, size_t size) = nullptr;

void to_sink(void*, const char* data, size_t size) {
  if (console_sink) console_sink(data, size);
}

}  // namespace

test_io_parts& test_io() {
  if (!parts) run_state_reset();
  return *parts;
}

run_services test_services() {
  test_io_parts& io = test_io();
  return run_services{&io.system, &io.out, &io.none, &io.stream, nullptr};
}

void catch_console(void (*sink)(const char* data, size_t size)) {
  console_sink = sink;
  test_io().out.set_sink(sink ? to_sink : nullptr, nullptr);
}

void run_state_reset() {
  // The board's memory goes back to the host that gave it, before that host goes.
  ems_substitute_stop();
  parts.reset();
  parts = std::make_unique<test_io_parts>();
  parts->out.set_encoding(console_encoding::utf8);
  console_sink = nullptr;
  ems_substitute_start(parts->system, ems_default_kb);
  pc98_configure(pc98_config{});
  trace_keep(false);
}
