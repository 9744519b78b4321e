#pragma once
// Tests on the emulated machine: a fresh run state and machine of a chosen
// kind, with its trace kept, and the trace as the lines DATVISTA_TRACE
// writes (trace_format):
//   "out 6A 01"        port write           "in 9A0 01"          port read and the byte
//   "poke E0004 0009"  16-bit memory write  "to A8000 640"       copy into the machine
//   "from E0000 2560"  copy out of it       "board_open 2 -> 0"  a kit call, its arguments and result
//   "unhandled"        after an entry no device answered

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_start.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "tests/run_state.h"

namespace machine_test {

// The kept trace as lines, and emptied.
inline std::vector<std::string> take_trace() {
  std::vector<std::string> lines;
  char text[trace_line_max];
  for (size_t i = 0; i < trace_size(); ++i) {
    std::string entry(text, trace_format(trace_entries()[i], text));
    for (size_t start = 0;;) {
      size_t end = entry.find('\n', start);
      lines.push_back(entry.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  trace_keep(true);
  return lines;
}

// Machine kinds by the names DATVISTA_MACHINE gives them; a name the
// program does not take fails the test.
inline pc98_config machine_of(const std::string& name) {
  pc98_config c;
  EXPECT_TRUE(parse_machine_setting(name.c_str(), &c)) << name;
  return c;
}

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { use_machine("pc9821"); }
  void TearDown() override { run_state_reset(); }
  void use_machine(const std::string& name) {
    run_state_reset();
    pc98_configure(machine_of(name));
    trace_keep(true);
  }
};

}  // namespace machine_test
