#include "run/quit.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/layout_table.h"
#include "context/texts.h"
#include "machine_fixture.h"
#include "output/screen/screen.h"
#include "platform/host/console.h"
#include "platform/trace_file.h"
#include "scripted_keys.h"
#include "stderr_capture.h"
#include "test_support.h"

namespace machine_test {
namespace {

using lines = std::vector<std::string>;

// A run context on a PC-9821 (not set up unless a test does it), the
// console and standard error caught together, in order.
class RunEnd : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    fresh_context();
  }
  // A fresh context on the test's services, the console and standard error
  // caught together.
  void fresh_context() {
    ctx_ = run_context{};
    ctx_.io = test_services();
    test_io().out.set_encoding(console_encoding::utf8);
    catch_console(test_support::console_to_stderr);
  }
  // Runs `end` on the context; its status, and what the console and
  // standard error got in `said`.
  int finish(int (*end)(run_context* ctx, archive_catalogue* in_progress), std::string* said = nullptr) {
    stderr_capture caught;
    const int status = end(&ctx_, in_progress_);
    if (said) *said = caught.text();
    return status;
  }
  run_context ctx_;
  archive_catalogue* in_progress_ = nullptr;
};

struct end_case {
  const char* what;
  void (*before)(run_context* ctx);  // how the run stands at its end
  int (*end)(run_context* ctx, archive_catalogue* in_progress);
  int status;
  std::string said;  // console and standard error, in order
};

void as_it_is(run_context*) {}
void damage_told(run_context* ctx) { ctx->damage_told = true; }
void disk_full(run_context* ctx) {
  fail_with(&ctx->error, text_cannot_write, "OUT\\BG00.bmp", "No space left on device");
}
// The presenter that cannot go on says so as the run's end settles it.
void presenter_failed(run_context* ctx, screen_status failure) {
  scripted_keys::play_codes(ctx, {}, {});
  scripted_keys::state.failure = failure;
}
void frame_not_written(run_context* ctx) {
  presenter_failed(ctx, {presenter_fault::frame_not_written, "f/000002.png", "No space left on device"});
}
void display_lost(run_context* ctx) {
  presenter_failed(ctx, {presenter_fault::display_lost, "DISPLAY", "the display was lost"});
}

// A trace that says whether it was finished whole, and whether the run had
// told its failure.
struct trace_double final : trace_file {
  bool whole = true;
  int finished = 0;
  bool told = false;
  bool written(std::string*, std::string*) override { return true; }
  bool finish(bool run_told) override {
    ++finished;
    told = run_told;
    return whole;
  }
};
trace_double trace;
void trace_not_whole(run_context* ctx) {
  trace = trace_double{};
  trace.whole = false;
  ctx->io.trace = &trace;
}
// A trace write that failed at a pause: the run's error, told by its end.
void trace_failed_at_a_pause(run_context* ctx) {
  trace_not_whole(ctx);
  fail_with(&ctx->error, nullptr, "DATVISTA_TRACE=run.trace", "No space left on device");
  ctx->error.trace = true;
}
int normal_end(run_context* ctx, archive_catalogue* c) { return end_run(ctx, outcome::go_on, c); }
int user_stop(run_context* ctx, archive_catalogue* c) { return end_run(ctx, outcome::stop, c); }
int failed(run_context* ctx, archive_catalogue* c) { return end_run(ctx, outcome::fail, c); }

TEST_F(RunEnd, StatusAndWhatIsSaidForEachEnd) {
  const std::string aborted = std::string(text_aborted) + "\n";
  const std::string cannot_write = std::string(text_cannot_write) + "\n";
  const std::string frame_line = "datvista: f/000002.png: No space left on device\n";
  const end_case cases[] = {
      {"a normal end", as_it_is, normal_end, exit_normal, "\n"},
      {"[ESC]", as_it_is, user_stop, exit_normal, aborted},
      {"an error: its line, then the console's", disk_full, failed, exit_error,
       "datvista: OUT/BG00.bmp: No space left on device\n" + cannot_write},
      {"an error without a console text",
       [](run_context* ctx) { fail_with(&ctx->error, nullptr, "DISPLAY", "the display was lost"); }, failed,
       exit_error, "datvista: DISPLAY: the display was lost\n\n"},
      {"an error with nothing to tell",
       [](run_context* ctx) { fail_with(&ctx->error, text_cannot_create, nullptr, nullptr); }, failed, exit_error,
       std::string(text_cannot_create) + "\n"},
      {"a normal end after damage was told", damage_told, normal_end, exit_damaged, "\n"},
      {"[ESC] after damage was told", damage_told, user_stop, exit_damaged, aborted},
      {"an error after damage was told",
       [](run_context* ctx) {
         damage_told(ctx);
         disk_full(ctx);
       },
       failed, exit_error, "datvista: OUT/BG00.bmp: No space left on device\n" + cannot_write},
      // Frames written behind the run belong to it: one that could not be is its error.
      {"a frame not written, found as the frames settle", frame_not_written, normal_end, exit_error,
       frame_line + cannot_write},
      {"[ESC] after a frame was not written", frame_not_written, user_stop, exit_error, frame_line + cannot_write},
      {"a display lost, found at the end", display_lost, normal_end, exit_error,
       "datvista: DISPLAY: the display was lost\n\n"},
      {"the usage text", as_it_is,
       [](run_context* ctx, archive_catalogue*) { return end_with_message(ctx, text_usage, exit_usage); }, exit_usage,
       std::string(text_usage) + "\n"},
      {"a setting refused: no console output", as_it_is,
       [](run_context* ctx, archive_catalogue*) {
         return end_refused(ctx->io, "DATVISTA_SCREEN=x: accepts off", exit_usage);
       },
       exit_usage,
       "datvista: DATVISTA_SCREEN=x: accepts off\n"},
      // The trace is the run's too: one not written whole fails a run that went through.
      {"a trace not written whole", trace_not_whole, normal_end, exit_error, "\n"},
      {"a trace not written whole, after damage was told",
       [](run_context* ctx) {
         damage_told(ctx);
         trace_not_whole(ctx);
       },
       normal_end, exit_error, "\n"},
      {"a trace that failed at a pause, told once", trace_failed_at_a_pause, failed, exit_error,
       "datvista: DATVISTA_TRACE=run.trace: No space left on device\n\n"},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_context();
    trace = trace_double{};
    c.before(&ctx_);
    std::string said;
    EXPECT_EQ(finish(c.end, &said), c.status);
    EXPECT_EQ(said, c.said);
    if (ctx_.io.trace) {
      EXPECT_EQ(trace.finished, 1) << "the trace finished once";
      EXPECT_EQ(trace.told, ctx_.error.trace) << "the trace tells its failure unless the run did";
    }
  }
}

// However the run ends, the screen is given back the same way.
TEST_F(RunEnd, EveryWayOutRestoresAlike) {
  const end_case ways[] = {
      {"normal end", as_it_is, normal_end, exit_normal, ""},
      {"[ESC]", as_it_is, user_stop, exit_normal, ""},
      {"cannot write", disk_full, failed, exit_error, ""},
      {"cannot create", [](run_context* ctx) { fail_with(&ctx->error, text_cannot_create, "OUT\\A.bmp", "x"); },
       failed, exit_error, ""},
  };
  lines first;
  for (const end_case& way : ways) {
    SCOPED_TRACE(way.what);
    use_machine("pc9821");
    fresh_context();  // over the services the reset made anew
    open_result opened;
    ctx_.settings.display_mode = screen_setup(&ctx_.screen, *ctx_.io.screen, &opened);
    ASSERT_EQ(ctx_.settings.display_mode, display_builtin);
    way.before(&ctx_);
    take_trace();
    EXPECT_EQ(finish(way.end), way.status);
    const lines restore = take_trace();
    EXPECT_EQ(restore.size(), 11u);
    if (first.empty()) first = restore;
    EXPECT_EQ(restore, first);
  }
}

// An archive the run leaves half-way ([ESC] at one of its pictures, an
// error) is closed, and what is wrong with it is told after the run's last
// console line.
TEST_F(RunEnd, AnArchiveLeftHalfWayIsClosedAndItsDamageToldLast) {
  const char* base = std::getenv("DATVISTA_TEST_TMP");
  const std::string dir = std::string(base ? base : "/tmp") + "/quit";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/ITEM.DAT";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::vector<char> zeros(100, 0);
  std::fwrite(zeros.data(), 1, zeros.size(), f);
  std::fclose(f);

  const struct {
    const char* what;
    void (*before)(run_context*);
    int (*end)(run_context*, archive_catalogue*);
    int status;
    std::string last_console_line;
  } cases[] = {{"[ESC]", as_it_is, user_stop, exit_damaged, std::string(text_aborted) + "\n"},
               {"an error", disk_full, failed, exit_error,
                "datvista: OUT/BG00.bmp: No space left on device\n" + std::string(text_cannot_write) + "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_context();
    archive_catalogue catalogue;
    int error = 0;
    ASSERT_TRUE(catalogue_open(*ctx_.io.stream, path.c_str(), layout_item, &catalogue, &error));
    in_progress_ = &catalogue;
    c.before(&ctx_);
    std::string said;
    EXPECT_EQ(finish(c.end, &said), c.status);
    in_progress_ = nullptr;
    EXPECT_EQ(said, c.last_console_line + "datvista: " + path +
                        ": cut short (100 of 88,704 bytes): 1 picture partly black, 27 pictures black\n");
    EXPECT_EQ(catalogue.stream, nullptr);
    EXPECT_EQ(ctx_.io.stream->state().cached, nullptr) << "no EMS copy held";
    EXPECT_TRUE(ctx_.damage_told);
  }
}

}  // namespace
}  // namespace machine_test
