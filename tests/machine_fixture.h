#pragma once
// Tests on the emulated machine: a fresh run state and machine of a chosen
// kind, with its trace kept, and the trace as readable lines:
//   "out 6A 01"        port write           "in 9A0 01"     port read and the byte
//   "poke E0004 0009"  16-bit memory write  "to A8000 640"  copy into the machine
//   "from E0000 2560"  copy out of it       "board_open 2"  a kit call and its first argument
// An hw_access no device answered ends in " unhandled".

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_start.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "tests/run_state.h"

namespace machine_test {

inline const char* call_name(uint32_t call) {
  static const char* const names[] = {
      "probe_machine",  "text_layer_off", "text_layer_on",    "graphics_layer_on", "display_mode_bits",
      "graphics_wipe",  "30line_hold",    "30line_resume",    "board_open",        "board_close",
      "board_output",   "board_set_entry", "board_fill_rect", "board_put_rect"};
  return call < sizeof names / sizeof names[0] ? names[call] : "?";
}

inline std::string describe(const hw_access& a) {
  char line[64];
  switch (a.kind) {
    case access_kind::port_write: std::snprintf(line, sizeof line, "out %X %02X", a.where, a.value); break;
    case access_kind::port_read: std::snprintf(line, sizeof line, "in %X %02X", a.where, a.value); break;
    case access_kind::poke16: std::snprintf(line, sizeof line, "poke %X %04X", a.where, a.value); break;
    case access_kind::copy_to: std::snprintf(line, sizeof line, "to %X %u", a.where, a.value); break;
    case access_kind::copy_from: std::snprintf(line, sizeof line, "from %X %u", a.where, a.value); break;
    case access_kind::call:
      if (a.where == call_display_mode_bits) {
        std::snprintf(line, sizeof line, "display_mode_bits %04X %04X", a.value >> 16, a.value & 0xFFFF);
      } else {
        std::snprintf(line, sizeof line, "%s %u", call_name(a.where), a.value);
      }
      break;
  }
  std::string text = line;
  if (!a.handled) text += " unhandled";
  return text;
}

// The kept trace as lines, and emptied.
inline std::vector<std::string> take_trace() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < trace_size(); ++i) lines.push_back(describe(trace_entries()[i]));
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
