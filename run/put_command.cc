#include "run/put_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "context/texts.h"
#include "platform/host/console.h"
#include "platform/host/dos_path.h"
#include "platform/host/held_files.h"
#include "put/archive_check.h"
#include "put/archive_copy.h"
#include "run/quit.h"
#include "run/walk.h"

namespace {

constexpr char usage_line[] = "--put takes a pattern and two folders: datvista --put 'game/*.DAT' pictures out";

// An archive as the checking pass saw it.
struct put_archive {
  std::string path;  // as the walk gave it (DOS form)
  std::string name;  // its file name, which its copy takes
  struct stat seen = {};
  archive_check check;
};

// What the run keeps from the checking pass to the writing pass.
struct put_job {
  std::string pictures;  // DOS form, no trailing separator
  std::string out_dir;
  std::string out_host;
  struct stat out_seen = {};
  std::vector<put_archive> archives;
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

// An existing folder named by `word`; false where there is none, told in its
// line (the usage line follows, status 2).
bool take_folder(const char* word, std::string* folder, std::string* host, struct stat* seen) {
  *folder = folder_word(word);
  char path[host_path_max];
  const std::string asked = folder->empty() && *word ? "/" : *folder;
  const char* why = nullptr;
  if (asked.empty()) {
    why = std::strerror(ENOENT);
  } else if (!to_host_path(asked.c_str(), path, sizeof path) || stat(path, seen) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISDIR(seen->st_mode)) {
    why = std::strerror(ENOTDIR);
  }
  if (why) {
    char shown[2 * host_path_max];
    path_as_shown(word, shown, sizeof shown);
    std::fprintf(stderr, "datvista: %s: %s\n", shown, why);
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

// The checking pass, one archive: its pictures' files read and mapped, the
// changes kept, what was found on its console line.
outcome check_one(run_context*, const archive_catalogue& catalogue) {
  put_archive& a = job.archives.emplace_back();
  a.path = catalogue.path;
  a.name = file_part(a.path);
  char host[host_path_max];
  if (to_host_path(catalogue.path, host, sizeof host)) stat(host, &a.seen);
  check_archive(catalogue, job.pictures.c_str(), a.check, job.problems);
  char text[160];
  describe_check(a.check, text, sizeof text);
  // The summary at column 16, where the unsupported-format text stands.
  if (std::strlen(catalogue.name) + std::strlen(catalogue.ext) < 8) console_write("\t");
  console_write("\t");
  console_write(text);
  return outcome::go_on;
}

void add_problem(const std::string& file, std::string reason) { job.problems.push_back(put_problem{file, std::move(reason)}); }

// The copies may not replace an archive, nor stand in its folder.
void check_targets() {
  bool folder_told = false;
  for (const put_archive& a : job.archives) {
    const std::string target = job.out_host + "/" + a.name;
    job.targets.push_back(target);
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
    const std::string shown = job.out_dir + "/" + a.name;
    if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) add_problem(shown, "is a folder, where the copy goes");
    if (stat(target.c_str(), &st) != 0) continue;
    for (const put_archive& input : job.archives)
      if (same_file(st, input.seen)) add_problem(shown, "is the archive " + input.path + ": its copy would replace it");
  }
}

outcome write_failed(run_context* ctx, const char* message, const std::string& what, int error) {
  held_files_remove_all();
  return fail_with(&ctx->error, message, what.c_str(), std::strerror(error));
}

// The writing pass: each copy made whole under a fresh name, then all put in
// place together.
outcome write_copies(run_context* ctx) {
  held_files_reserve(job.archives.size());
  for (size_t i = 0; i < job.archives.size(); ++i) {
    const put_archive& a = job.archives[i];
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
    const int out = held_file_create(i, job.out_host.c_str(), a.name.c_str());
    if (out < 0) {
      const int error = errno;
      close(in);
      return write_failed(ctx, text_cannot_create, shown, error);
    }
    int error = copy_with_changes(in, out, a.seen.st_size, a.check.changes);
    close(in);
    if (close(out) != 0 && error == 0) error = errno;
    if (error != 0) return write_failed(ctx, text_cannot_write, shown, error);
  }
  std::vector<const char*> paths;
  for (const std::string& target : job.targets) paths.push_back(target.c_str());
  size_t failed = 0;
  if (!held_files_rename_all(paths.data(), paths.size(), &failed))
    return write_failed(ctx, text_cannot_write, job.out_dir + "/" + job.archives[failed].name, errno);
  return outcome::go_on;
}

const archive_consumer checker = {check_one, false};

}  // namespace

int run_put(run_context* ctx, int argc, char** argv) {
  if (argc != 5) return end_refused(usage_line, exit_usage);
  job = put_job{};
  std::string pictures_host;
  struct stat pictures_seen;
  if (!take_folder(argv[3], &job.pictures, &pictures_host, &pictures_seen) ||
      !take_folder(argv[4], &job.out_dir, &job.out_host, &job.out_seen))
    return end_refused(usage_line, exit_usage);
  ctx->settings.display_mode = display_none;
  ctx->settings.convert_only = true;
  ctx->settings.wait_key = false;
  console_write(text_banner);
  console_write("\n");

  archive_catalogue in_progress;
  const outcome walked = walk_archives(ctx, argv[2], checker, &in_progress);
  if (walked != outcome::go_on) return end_run(ctx, walked, in_progress.stream ? &in_progress : nullptr);
  check_targets();
  if (!job.problems.empty()) {
    console_flush();  // the archives' lines first, also where both streams go to one file
    for (const put_problem& p : job.problems) write_problem(p.file.c_str(), p.reason.c_str());
    const std::string count = std::to_string(job.problems.size());
    const std::string reason = count + (job.problems.size() == 1 ? " problem" : " problems") + ": no archive written";
    fail_with(&ctx->error, nullptr, "--put", reason.c_str());
    return end_run(ctx, outcome::fail);
  }
  return end_run(ctx, write_copies(ctx));
}
