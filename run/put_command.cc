#include "run/put_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"
#include "put/archive_check.h"
#include "put/archive_copy.h"
#include "run/command_words.h"
#include "run/command_words.h"
#include "run/quit.h"
#include "run/walk.h"

namespace {

constexpr char usage_start[] = "--put takes a pattern and two folders: ";
constexpr char usage_example[] = "datvista --put 'game/*.DAT' pictures out";

// An archive as the checking pass saw it.
struct put_archive {
  std::string path;  // as the walk gave it (DOS form)
  std::string name;  // its file name, which its copy takes
  entry_facts seen;
  bool seen_known = false;
  archive_check check;
};

const char* file_part(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return path.c_str() + (at == std::string::npos ? 0 : at + 1);
}

// The folder word without its trailing separators ("/" stays the root, as "").
std::string folder_word(const char* word) {
  std::string folder = word;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// What the run keeps from the checking pass to the writing pass: the
// checking pass is the walk's consumer, one archive at a time.
class put_job final : public archive_consumer {
 public:
  std::string pictures;  // DOS form, no trailing separator
  std::string out_dir;
  entry_facts out_seen;
  std::vector<put_archive> archives;
  std::vector<put_problem> problems;

  // The checking pass, one archive: its pictures' files read and mapped,
  // the changes kept, what was found on its console line.
  outcome consume(run_context* ctx, const archive_catalogue& catalogue) override {
    host& system = *ctx->io.system;
    put_archive& a = archives.emplace_back();
    a.path = catalogue.path;
    a.name = file_part(a.path);
    int error = 0;
    a.seen_known = system.facts(catalogue.path, true, &a.seen, &error);
    check_archive(system, catalogue, pictures.c_str(), a.check, problems);
    char text[160];
    describe_check(a.check, text, sizeof text);
    // The summary at column 16, where the unsupported-format text stands.
    console& out = *ctx->io.out;
    if (std::strlen(catalogue.name) + std::strlen(catalogue.ext) < 8) out.write("\t");
    out.write("\t");
    out.write(text);
    return outcome::go_on;
  }

  void add_problem(const std::string& file, std::string reason) {
    problems.push_back(put_problem{file, std::move(reason)});
  }

  std::string target_of(const put_archive& a) const { return out_dir + "/" + a.name; }

  // The copies may not replace an archive, nor stand in its folder.
  void check_targets(host& system) {
    bool folder_told = false;
    for (const put_archive& a : archives) {
      const size_t folder_length = a.path.size() - a.name.size();
      const std::string folder = folder_length > 0 ? a.path.substr(0, folder_length) : std::string(1, '.');
      entry_facts facts;
      int error = 0;
      if (system.facts(folder.c_str(), true, &facts, &error) && facts.id == out_seen.id) {
        if (!folder_told)
          add_problem(out_dir.empty() ? "/" : out_dir,
                      "is the folder " + a.path + " is read from: the copies go to another folder");
        folder_told = true;
        continue;
      }
      const std::string target = target_of(a);
      if (system.facts(target.c_str(), false, &facts, &error) && facts.kind == entry_kind::folder)
        add_problem(target, "is a folder, where the copy goes");
      if (!system.facts(target.c_str(), true, &facts, &error)) continue;
      for (const put_archive& input : archives)
        if (input.seen_known && facts.id == input.seen.id)
          add_problem(target, "is the archive " + input.path + ": its copy would replace it");
    }
  }

  // The writing pass: each copy made whole under a fresh name, then all put
  // in place together.
  outcome write_copies(run_context* ctx) {
    host& system = *ctx->io.system;
    std::vector<whole_file> copies(archives.size());
    auto fail = [&](const char* message, const std::string& what, const char* why) {
      for (whole_file& c : copies) system.discard(c);
      return fail_with(&ctx->error, message, what.c_str(), why);
    };
    for (size_t i = 0; i < archives.size(); ++i) {
      const put_archive& a = archives[i];
      int error = 0;
      FILE* in = system.open_read(a.path.c_str(), &error);
      if (!in) return fail(text_cannot_open_input, a.path, system.error_text(error));
      entry_facts now;
      if (!system.facts_of(in, &now) || !a.seen_known || now.id != a.seen.id || now.size != a.seen.size ||
          now.modified_ns != a.seen.modified_ns) {
        std::fclose(in);
        return fail(text_cannot_open_input, a.path, "changed while it was checked: nothing written");
      }
      const std::string target = target_of(a);
      error = system.create_whole(target.c_str(), create_rules{}, &copies[i]);
      if (error == 0) error = copy_with_changes(system, in, copies[i], a.seen.size, a.check.changes);
      std::fclose(in);
      if (error != 0)
        return fail(copies[i].state ? text_cannot_write : text_cannot_create, target, system.error_text(error));
    }
    std::vector<whole_file*> set;
    for (whole_file& c : copies) set.push_back(&c);
    size_t failed = 0;
    if (int error = system.commit_together(set, &failed)) {
      const std::string why = std::string(system.error_text(error)) + "; no archive replaced";
      return fail_with(&ctx->error, text_cannot_write, target_of(archives[failed]).c_str(), why.c_str());
    }
    return outcome::go_on;
  }
};

// An existing folder named by `word`; false where there is none, told in its
// line (the usage line follows, status 2).
bool take_folder(run_context* ctx, const char* word, std::string* folder, entry_facts* seen) {
  host& system = *ctx->io.system;
  *folder = folder_word(word);
  const std::string asked = folder->empty() && *word ? "/" : *folder;
  int error = 0;
  if (asked.empty()) {
    error = ENOENT;
  } else if (!system.facts(asked.c_str(), true, seen, &error)) {
  } else if (seen->kind != entry_kind::folder) {
    error = ENOTDIR;
  }
  if (error != 0) {
    ctx->io.out->error_at(word, system.error_text(error));
    return false;
  }
  return true;
}

}  // namespace

int run_put(run_context* ctx, int argc, char** argv) {
  if (argc > 5) {
    // The shell expanded the pattern: the names before the two folders.
    const std::vector<std::string> names(argv + 2, argv + argc - 2);
    const std::string hint = expanded_pattern_hint({"datvista", "--put"}, names, {argv[argc - 2], argv[argc - 1]});
    return end_refused(ctx->io, (usage_start + hint).c_str(), exit_usage);
  }
  const std::string usage_line = std::string(usage_start) + usage_example;
  if (argc != 5) return end_refused(ctx->io, usage_line.c_str(), exit_usage);
  put_job job;
  entry_facts pictures_seen;
  if (!take_folder(ctx, argv[3], &job.pictures, &pictures_seen) ||
      !take_folder(ctx, argv[4], &job.out_dir, &job.out_seen))
    return end_refused(ctx->io, usage_line.c_str(), exit_usage);
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  console& out = *ctx->io.out;
  out.write(text_banner);
  out.write("\n");

  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], job, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  job.check_targets(*ctx->io.system);
  if (!job.problems.empty()) {
    // The archives' lines first, also where both streams go to one file.
    for (const put_problem& p : job.problems) out.error_at(p.file.c_str(), p.reason.c_str());
    const std::string count = std::to_string(job.problems.size());
    const std::string reason = count + (job.problems.size() == 1 ? " problem" : " problems") + ": no archive written";
    fail_with(&ctx->error, nullptr, "--put", reason.c_str());
    return end_run(ctx, outcome::fail);
  }
  return end_run(ctx, job.write_copies(ctx));
}
