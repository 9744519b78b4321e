#include "platform/host_start.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ml_ems.h"
#include "tests/forwarding_host.h"
#include "tests/run_state.h"

namespace {

// A host whose environment is the test's own.
class set_environment_host final : public forwarding_host {
 public:
  explicit set_environment_host(host& real) : forwarding_host(real) {}
  std::map<std::string, std::string> values;
  const char* environment(const char* name) override {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  }
};

// DATVISTA_EMS_KB sizes the expanded memory in whole pages (0: none); a value
// that is no whole number of KB within 32 bits refuses the run, the setting
// as given; unset or empty, the default.
TEST(HostStart, ExpandedMemoryComesFromTheSetting) {
  struct ems_case {
    const char* value;  // null: unset
    bool accepted;
    uint32_t room;  // bytes that fit; one more does not
  };
  const uint32_t default_room = 65536u * 1024;
  const ems_case cases[] = {{nullptr, true, default_room}, {"", true, default_room}, {"0", true, 0},
                            {"32", true, 32768},           {"40", true, 32768},      {"abc", false, 0},
                            {"-5", false, 0},              {"12x", false, 0},        {" 32", false, 0},
                            {"4294967296", false, 0}};
  for (const ems_case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    run_state_reset();
    set_environment_host system(test_io().system);
    system.values["DATVISTA_SCREEN"] = "off";
    if (c.value) system.values["DATVISTA_EMS_KB"] = c.value;
    host_setup setup;
    setting_refusal refusal;
    const bool started = host_start(system, test_io().out, &setup, &refusal);
    EXPECT_EQ(started, c.accepted);
    if (!started) {
      EXPECT_EQ(refusal.variable, "DATVISTA_EMS_KB");
      EXPECT_EQ(refusal.value, c.value ? c.value : "");
      EXPECT_EQ(refusal.why, ems_kb_accepts);
    } else {
      EXPECT_NE(setup.screen, nullptr);
      EXPECT_EQ(ml_ems_present() != 0, c.room != 0);
      EXPECT_EQ(ml_ems_reserve(c.room + 1), 0);
      if (c.room > 0) {
        const ems_handle handle = ml_ems_reserve(c.room);
        EXPECT_NE(handle, 0);
        ml_ems_release(handle);
      }
    }
    ems_substitute_stop();  // the pool's memory goes back before its host goes
  }
}

}  // namespace
