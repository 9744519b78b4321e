#include "run/put_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/host/dos_file.h"
#include "platform/host/dos_path.h"
#include "platform/host/held_files.h"
#include "put/archive_check.h"
#include "put/archive_copy.h"
#include "put/picture_names.h"
#include "put/picture_read.h"
#include "run/command_words.h"
#include "run/quit.h"
#include "run/walk.h"
#include "stream/cache_stream.h"

namespace {

constexpr char usage_start[] = "--put takes a pattern and two folders: ";
const std::string usage_line = std::string(usage_start) + "datvista --put 'game/*.DAT' pictures out";

// An archive as the checking pass saw it.
struct put_archive {
  std::string path;  // as the walk gave it (DOS form)
  std::string name;  // its file name, which its copy takes
  char base[9] = {};  // as the path split cuts them, for its console line
  char ext[5] = {};
  bool unsupported = false;
  archive_damage damage;
  struct stat seen = {};
  archive_check check;
};

// What the run keeps from the checking pass to the writing pass.
struct put_job {
  std::string pictures;  // DOS form, no trailing separator, as the folder is spelled
  std::string out_dir;
  std::string out_host;
  struct stat out_seen = {};
  picture_folder folder;
  std::vector<put_archive> archives;
  std::vector<archive_names> names;
  std::vector<put_problem> problems;
  std::vector<std::string> targets;  // each copy's host path
};
put_job job;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool unchanged(const struct stat& a, const struct stat& b) {
  return same_file(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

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

// An existing folder named by `word`, its last part found as -c finds its
// output folder (without regard to letter case); false where there is none,
// told in its line (the usage line follows, status 2).
bool take_folder(const char* word, std::string* folder, std::string* host, struct stat* seen) {
  *folder = folder_word(word);
  const bool root = folder->empty() && *word;
  int error = 0;
  if (folder->empty() && !root) {
    error = ENOENT;
  } else if (!root) {
    static char found[host_path_max];
    if (dos_find_folder(folder->c_str(), found, sizeof found)) *folder = found;
    else error = errno;
  }
  char path[host_path_max];
  if (error == 0 && (!to_host_path(root ? "/" : folder->c_str(), path, sizeof path) || stat(path, seen) != 0))
    error = errno;
  if (error != 0) {
    char shown[2 * host_path_max];
    path_as_shown(word, shown, sizeof shown);
    std::fprintf(stderr, "datvista: %s: %s\n", shown, std::strerror(error));
    return false;
  }
  *host = path;
  return true;
}

void write_problem(const char* file, const char* reason) {
  char shown[2 * host_path_max];
  path_as_shown(file, shown, sizeof shown);
  std::fprintf(stderr, "datvista: %s: %s\n", shown, reason);
}

put_archive& begin_archive(const archive_catalogue& catalogue) {
  put_archive& a = job.archives.emplace_back();
  a.path = catalogue.path;
  a.name = file_part(a.path);
  std::memcpy(a.base, catalogue.name, sizeof a.base);
  std::memcpy(a.ext, catalogue.ext, sizeof a.ext);
  return a;
}

// The checking pass, one archive: its pictures' files found, read and
// mapped, the changes kept; its line waits until every archive is checked.
outcome check_one(run_context*, const archive_catalogue& catalogue) {
  put_archive& a = begin_archive(catalogue);
  char host[host_path_max];
  if (to_host_path(catalogue.path, host, sizeof host)) stat(host, &a.seen);
  a.damage = catalogue_damage(catalogue);

  archive_names& names = job.names.emplace_back();
  names.archive = a.name;
  for (const catalogue_picture& p : catalogue.pictures) {
    char name[out_name_max + 1];
    picture_name(catalogue, p, name);
    names.pictures.emplace_back(name);
  }
  names.prefix = picture_prefix(catalogue.name, !catalogue.pictures.empty() && catalogue.pictures[0].number < 0);
  const std::vector<picture_offer> offers = offer_pictures(job.folder, names.pictures);
  FILE* stream = catalogue.stream;
  const original_reader original = [stream](int64_t at, std::span<uint8_t> bytes) { cache_read_at(stream, at, bytes); };
  const picture_reader reader = [](const std::string& path, const picture_size& wanted, picture_file& out) {
    return read_picture_file(path.c_str(), wanted, out);
  };
  check_archive(catalogue, original, offers, reader, a.check, job.problems);
  return outcome::go_on;
}

void note_unsupported(run_context*, const archive_catalogue& catalogue) { begin_archive(catalogue).unsupported = true; }

void add_problem(const std::string& file, std::string reason) { job.problems.push_back(put_problem{file, std::move(reason)}); }

// The copies may not replace an archive, nor stand in its folder, and their
// paths must fit.
void check_targets() {
  bool folder_told = false;
  for (const put_archive& a : job.archives) {
    const std::string target = job.out_host + "/" + a.name;
    job.targets.push_back(target);
    if (a.unsupported) continue;
    const std::string shown = job.out_dir + "/" + a.name;
    if (target.size() >= host_path_max) {
      add_problem(shown, dos_error_text(ENAMETOOLONG));
      continue;
    }
    const size_t folder_length = a.path.size() - a.name.size();
    const std::string folder = folder_length > 0 ? a.path.substr(0, folder_length) : std::string(1, '.');
    char host[host_path_max];
    struct stat st;
    if (to_host_path(folder.c_str(), host, sizeof host) && stat(host, &st) == 0 && same_file(st, job.out_seen)) {
      if (!folder_told)
        add_problem(job.out_dir.empty() ? "/" : job.out_dir,
                    "is the folder " + a.path + " is read from: the copies go to another folder");
      folder_told = true;
      continue;
    }
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) add_problem(shown, "is a folder, where the copy goes");
    if (stat(target.c_str(), &st) != 0) continue;
    for (const put_archive& input : job.archives)
      if (same_file(st, input.seen)) add_problem(shown, "is the archive " + input.path + ": its copy would replace it");
  }
}

// Each archive's console line, as -c prints it, with what its copy changes,
// or, in a run that writes nothing, what was refused; its damage after it.
void print_lines(run_context* ctx, bool written) {
  for (const put_archive& a : job.archives) {
    write_archive_name(a.base, a.ext);
    if (a.unsupported) {
      console_write(text_unsupported);
    } else {
      console_write("\t");
      console_write_name(describe_check(a.check, written).c_str());
    }
    console_write("\n");
    if (!a.unsupported) tell_archive_damage(ctx, a.path.c_str(), a.damage);
  }
  console_flush();  // the archives' lines first, also where both streams go to one file
}

// Picture files in the folder that belong to no archive of the run: one line.
void tell_foreign(const std::vector<std::string>& foreign) {
  if (foreign.empty()) return;
  constexpr size_t named = 5;
  std::string names;
  for (size_t i = 0; i < foreign.size() && i < named; ++i) {
    const bool last = i + 1 == foreign.size();
    if (i > 0) names += last ? " and " : ", ";
    names += foreign[i];
  }
  if (foreign.size() > named) names += " and " + std::to_string(foreign.size() - named) + " more";
  const std::string count = std::to_string(foreign.size());
  const std::string why = count + (foreign.size() == 1 ? " file names" : " files name") +
                          " no picture of an archive the pattern matched, not read: " + names;
  console_error_line(job.pictures.empty() ? "/" : job.pictures.c_str(), why.c_str());
}

outcome write_failed(run_context* ctx, const char* message, const std::string& what, int error) {
  held_files_remove_all();
  return fail_with(&ctx->error, message, what.c_str(), std::strerror(error));
}

// Why putting the copies in place failed, and what the folder holds now:
// `placed` the copies put in place before, put back or not.
std::string commit_failure(const held_commit& c, const std::vector<size_t>& placed) {
  std::string why = std::strerror(c.error);
  if (c.not_put_back > 0) {
    const std::string kept = job.out_dir + "/" + job.archives[c.first_not_put_back].name;
    return why + ": " + std::to_string(c.not_put_back) + " of the copies already in place could not be put back (" +
           kept + " holds its new copy)";
  }
  if (placed.empty()) return why + ": nothing written";
  if (placed.size() == 1)
    return why + ": nothing written (the copy already in place, " + job.out_dir + "/" + job.archives[placed[0]].name +
           ", was put back as it was)";
  return why + ": nothing written (the " + std::to_string(placed.size()) +
         " copies already in place were put back as they were)";
}

// The writing pass: each copy made whole under a fresh name and synced,
// then all put in place together.
outcome write_copies(run_context* ctx) {
  held_files_reserve(job.archives.size());
  std::vector<const char*> paths;
  for (size_t i = 0; i < job.archives.size(); ++i) {
    const put_archive& a = job.archives[i];
    if (a.unsupported) continue;
    char host[host_path_max];
    int in = to_host_path(a.path.c_str(), host, sizeof host) ? open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1;
    if (in < 0) return write_failed(ctx, text_cannot_open_input, a.path, errno);
    struct stat now;
    if (fstat(in, &now) != 0 || !unchanged(now, a.seen)) {
      close(in);
      held_files_remove_all();
      return fail_with(&ctx->error, text_cannot_open_input, a.path.c_str(),
                       "changed while it was checked: nothing written");
    }
    const std::string shown = job.out_dir + "/" + a.name;
    const int out = held_file_create(paths.size(), job.out_host.c_str(), a.name.c_str());
    if (out < 0) {
      const int error = errno;
      close(in);
      return write_failed(ctx, text_cannot_create, shown, error);
    }
    int error = copy_with_changes(in, out, a.seen.st_size, a.check.changes);
    close(in);
    const int finished = held_file_finish(paths.size(), out);
    if (error == 0) error = finished;
    if (error != 0) return write_failed(ctx, text_cannot_write, shown, error);
    paths.push_back(job.targets[i].c_str());
  }
  const held_commit c = held_files_commit(paths.data(), paths.size());
  if (c.done) return outcome::go_on;
  held_files_remove_all();
  // Slots are the supported archives, in order.
  std::vector<size_t> archive_of;
  for (size_t i = 0; i < job.archives.size(); ++i)
    if (!job.archives[i].unsupported) archive_of.push_back(i);
  std::vector<size_t> placed(archive_of.begin(), archive_of.begin() + static_cast<std::ptrdiff_t>(c.in_place));
  held_commit told = c;
  told.first_not_put_back = archive_of[c.first_not_put_back];
  return fail_with(&ctx->error, text_cannot_write,
                   (job.out_dir + "/" + job.archives[archive_of[c.failed]].name).c_str(),
                   commit_failure(told, placed).c_str());
}

const archive_consumer checker = {check_one, false, note_unsupported};

}  // namespace

int run_put(run_context* ctx, int argc, char** argv) {
  if (argc > 5) {
    // The shell expanded the pattern: the names before the two folders.
    const std::vector<std::string> names(argv + 2, argv + argc - 2);
    const std::string hint = expanded_pattern_hint({"datvista", "--put"}, names, {argv[argc - 2], argv[argc - 1]});
    return end_refused((usage_start + hint).c_str(), exit_usage);
  }
  if (argc != 5) return end_refused(usage_line.c_str(), exit_usage);
  job = put_job{};
  std::string pictures_host;
  struct stat pictures_seen;
  if (!take_folder(argv[3], &job.pictures, &pictures_host, &pictures_seen) ||
      !take_folder(argv[4], &job.out_dir, &job.out_host, &job.out_seen))
    return end_refused(usage_line.c_str(), exit_usage);
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  console_write(text_banner);
  console_write("\n");

  // Room for a picture's file name behind the folder, never cut.
  if (job.pictures.size() + 1 + out_name_max >= host_path_max) {
    fail_with(&ctx->error, text_path_too_long, argv[3], dos_error_text(ENAMETOOLONG));
    return end_run(ctx, outcome::fail);
  }
  std::vector<folder_entry> entries;
  if (!dos_list_folder(job.pictures.empty() ? "/" : job.pictures.c_str(), &entries)) {
    fail_with(&ctx->error, text_cannot_open_input, argv[3], dos_error_text(errno));
    return end_run(ctx, outcome::fail);
  }
  index_folder(job.folder, job.pictures, std::move(entries));

  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], checker, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  check_targets();
  std::vector<std::string> foreign;
  tell_files_not_taken(job.folder, job.names, job.problems, foreign);
  const bool refused = !job.problems.empty();
  print_lines(ctx, !refused);
  if (refused) {
    for (const put_problem& p : job.problems) write_problem(p.file.c_str(), p.reason.c_str());
    tell_foreign(foreign);
    const std::string count = std::to_string(job.problems.size());
    const std::string reason = count + (job.problems.size() == 1 ? " problem" : " problems") + ": no archive written";
    fail_with(&ctx->error, nullptr, "--put", reason.c_str());
    return end_run(ctx, outcome::fail);
  }
  tell_foreign(foreign);
  return end_run(ctx, write_copies(ctx));
}
