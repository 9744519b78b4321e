#include "run/put_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/damage.h"
#include "context/out_name.h"
#include "context/texts.h"
#include "output/archive_visit.h"
#include "platform/host/console.h"
#include "platform/host/dos_dir.h"
#include "platform/host/dos_path.h"
#include "put/archive_check.h"
#include "put/archive_copy.h"
#include "put/picture_names.h"
#include "put/picture_read.h"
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
  char base[9] = {};  // as the path split cuts them, for its console line
  char ext[5] = {};
  bool unsupported = false;
  archive_damage damage;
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

// What the run keeps from the checking pass to the writing pass; the
// checking pass is the walk's consumer, and shows each archive's line
// itself once every archive is checked.
class put_job final : public archive_consumer {
 public:
  std::string pictures;  // DOS form, no trailing separator, as the folder is spelled
  std::string out_dir;
  entry_facts out_seen;
  picture_folder folder;
  std::vector<put_archive> archives;
  std::vector<archive_names> names;
  std::vector<put_problem> problems;

  // The checking pass, one archive: its pictures' files found, read and
  // mapped, the changes kept; its line waits until every archive is checked.
  outcome consume(run_context* ctx, const archive_catalogue& catalogue) override {
    host& system = *ctx->io.system;
    put_archive& a = begin_archive(catalogue);
    int error = 0;
    a.seen_known = system.facts(catalogue.path, true, &a.seen, &error);
    a.damage = catalogue_damage(catalogue);

    archive_names& named = names.emplace_back();
    named.archive = a.name;
    for (const catalogue_picture& p : catalogue.pictures) {
      char name[out_name_max + 1];
      picture_name(catalogue, p, name);
      named.pictures.emplace_back(name);
    }
    named.prefix = picture_prefix(catalogue.name, !catalogue.pictures.empty() && catalogue.pictures[0].number < 0);
    const std::vector<picture_offer> offers = offer_pictures(folder, named.pictures);
    const original_reader original = [&catalogue](int64_t at, std::span<uint8_t> bytes) {
      catalogue.reader->read_at(catalogue.stream, at, bytes);
    };
    const picture_reader reader = [&system](const std::string& path, const picture_size& wanted, picture_file& out) {
      return read_picture_file(system, path.c_str(), wanted, out);
    };
    check_archive(catalogue, original, offers, reader, a.check, problems);
    return outcome::go_on;
  }

  void unsupported(run_context*, const archive_catalogue& catalogue) override {
    begin_archive(catalogue).unsupported = true;
  }

  bool shows_lines_later() const override { return true; }

  std::string target_of(const put_archive& a) const { return out_dir + "/" + a.name; }

  // The copies may not replace an archive, nor stand in its folder, and their
  // paths must fit.
  void check_targets(host& system) {
    bool folder_told = false;
    for (const put_archive& a : archives) {
      if (a.unsupported) continue;
      const std::string target = target_of(a);
      if (target.size() >= host_path_max) {
        add_problem(target, system.error_text(ENAMETOOLONG));
        continue;
      }
      const size_t folder_length = a.path.size() - a.name.size();
      const std::string folder_path = folder_length > 0 ? a.path.substr(0, folder_length) : std::string(1, '.');
      entry_facts facts;
      int error = 0;
      if (system.facts(folder_path.c_str(), true, &facts, &error) && facts.id == out_seen.id) {
        if (!folder_told)
          add_problem(out_dir.empty() ? "/" : out_dir,
                      "is the folder " + a.path + " is read from: the copies go to another folder");
        folder_told = true;
        continue;
      }
      if (system.facts(target.c_str(), false, &facts, &error) && facts.kind == entry_kind::folder)
        add_problem(target, "is a folder, where the copy goes");
      if (!system.facts(target.c_str(), true, &facts, &error)) continue;
      for (const put_archive& input : archives)
        if (input.seen_known && facts.id == input.seen.id)
          add_problem(target, "is the archive " + input.path + ": its copy would replace it");
    }
  }

  // Each archive's console line, as -c prints it, with what its copy changes,
  // or, in a run that writes nothing, what was refused; its damage after it.
  void print_lines(run_context* ctx, bool written) {
    console& out = *ctx->io.out;
    for (const put_archive& a : archives) {
      write_archive_name(out, a.base, a.ext);
      if (a.unsupported) {
        out.write(text_unsupported);
      } else {
        out.write("\t");
        out.write_name(describe_check(a.check, written).c_str());
      }
      out.write("\n");
      if (!a.unsupported) tell_archive_damage(ctx, a.path.c_str(), a.damage);
    }
    out.flush();  // the archives' lines first, also where both streams go to one file
  }

  // Picture files in the folder that belong to no archive of the run: one line.
  void tell_foreign(console& out, const std::vector<std::string>& foreign) const {
    if (foreign.empty()) return;
    constexpr size_t named = 5;
    std::string listed;
    for (size_t i = 0; i < foreign.size() && i < named; ++i) {
      const bool last = i + 1 == foreign.size();
      if (i > 0) listed += last ? " and " : ", ";
      listed += foreign[i];
    }
    if (foreign.size() > named) listed += " and " + std::to_string(foreign.size() - named) + " more";
    const std::string count = std::to_string(foreign.size());
    const std::string why = count + (foreign.size() == 1 ? " file names" : " files name") +
                            " no picture of an archive the pattern matched, not read: " + listed;
    out.error_line(pictures.empty() ? "/" : pictures.c_str(), why.c_str());
  }

  // The writing pass: each copy made whole under a fresh name, then all put
  // in place together (synced first).
  outcome write_copies(run_context* ctx) {
    host& system = *ctx->io.system;
    std::vector<whole_file> copies;
    std::vector<size_t> archive_of;  // each copy's archive
    copies.reserve(archives.size());
    auto fail = [&](const char* message, const std::string& what, const char* why) {
      for (whole_file& c : copies) system.discard(c);
      return fail_with(&ctx->error, message, what.c_str(), why);
    };
    for (size_t i = 0; i < archives.size(); ++i) {
      const put_archive& a = archives[i];
      if (a.unsupported) continue;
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
      whole_file& copy = copies.emplace_back();
      archive_of.push_back(i);
      error = system.create_whole(target.c_str(), create_rules{}, &copy);
      if (error == 0) error = copy_with_changes(system, in, copy, a.seen.size, a.check.changes);
      std::fclose(in);
      if (error != 0) return fail(copy.state ? text_cannot_write : text_cannot_create, target, system.error_text(error));
    }
    std::vector<whole_file*> set;
    for (whole_file& c : copies) set.push_back(&c);
    const together_report report = system.commit_together(set);
    if (report.done) return outcome::go_on;
    const put_archive& failed = archives[archive_of[report.failed]];
    return fail_with(&ctx->error, text_cannot_write, target_of(failed).c_str(),
                     commit_failure(system, report, archive_of).c_str());
  }

 private:
  put_archive& begin_archive(const archive_catalogue& catalogue) {
    put_archive& a = archives.emplace_back();
    a.path = catalogue.path;
    a.name = file_part(a.path);
    std::memcpy(a.base, catalogue.name, sizeof a.base);
    std::memcpy(a.ext, catalogue.ext, sizeof a.ext);
    return a;
  }

  void add_problem(const std::string& file, std::string reason) {
    problems.push_back(put_problem{file, std::move(reason)});
  }

  // Why putting the copies in place failed, and what the folder holds now.
  std::string commit_failure(host& system, const together_report& r, const std::vector<size_t>& archive_of) const {
    const std::string why = system.error_text(r.error);
    if (r.not_put_back > 0) {
      const std::string kept = target_of(archives[archive_of[r.first_not_put_back]]);
      return why + ": " + std::to_string(r.not_put_back) +
             " of the copies already in place could not be put back (" + kept + " holds its new copy)";
    }
    if (r.in_place == 0) return why + ": nothing written";
    if (r.in_place == 1)
      return why + ": nothing written (the copy already in place, " + target_of(archives[archive_of[0]]) +
             ", was put back as it was)";
    return why + ": nothing written (the " + std::to_string(r.in_place) +
           " copies already in place were put back as they were)";
  }
};

// An existing folder named by `word`, its last part found as -c finds its
// output folder (without regard to letter case); false where there is none,
// told in its line (the usage line follows, status 2).
bool take_folder(run_context* ctx, const char* word, std::string* folder, entry_facts* seen) {
  host& system = *ctx->io.system;
  *folder = folder_word(word);
  const bool root = folder->empty() && *word;
  int error = 0;
  if (folder->empty() && !root) {
    error = ENOENT;
  } else if (!root) {
    std::vector<char> found(host_path_max);
    if (dos_find_folder(system, folder->c_str(), found.data(), found.size(), &error)) *folder = found.data();
  }
  if (error == 0 && !system.facts(root ? "/" : folder->c_str(), true, seen, &error)) {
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
  host& system = *ctx->io.system;
  out.write(text_banner);
  out.write("\n");

  // Room for a picture's file name behind the folder, never cut.
  if (job.pictures.size() + 1 + out_name_max >= host_path_max) {
    fail_with(&ctx->error, text_path_too_long, argv[3], system.error_text(ENAMETOOLONG));
    return end_run(ctx, outcome::fail);
  }
  std::vector<folder_entry> entries;
  int error = 0;
  if (!dos_list_folder(system, job.pictures.empty() ? "/" : job.pictures.c_str(), &entries, &error)) {
    fail_with(&ctx->error, text_cannot_open_input, argv[3], system.error_text(error));
    return end_run(ctx, outcome::fail);
  }
  index_folder(job.folder, job.pictures, std::move(entries));

  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], job, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  job.check_targets(system);
  std::vector<std::string> foreign;
  tell_files_not_taken(job.folder, job.names, job.problems, foreign);
  const bool refused = !job.problems.empty();
  job.print_lines(ctx, !refused);
  if (refused) {
    for (const put_problem& p : job.problems) out.error_at(p.file.c_str(), p.reason.c_str());
    job.tell_foreign(out, foreign);
    const std::string count = std::to_string(job.problems.size());
    const std::string reason = count + (job.problems.size() == 1 ? " problem" : " problems") + ": no archive written";
    fail_with(&ctx->error, nullptr, "--put", reason.c_str());
    return end_run(ctx, outcome::fail);
  }
  job.tell_foreign(out, foreign);
  return end_run(ctx, job.write_copies(ctx));
}
