#include "platform/host/ending_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

// How the default handler ends a process on Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr UINT control_c_exit = 0xC000013A;
// The longest wait for a step under way on another thread.
constexpr ULONGLONG step_wait_ms = 1000;

namespace {

// The held files and the hooks; the handler takes the lock too, so that a
// file is made either before the end (and removed by it) or not at all.
std::recursive_mutex lists_lock;
std::vector<const std::wstring*> held;
std::vector<std::pair<ending_hook, void*>> hooks;

std::atomic<bool> process_ending{false};
std::atomic<DWORD> stepping{0};  // the thread inside a step; 0: none
std::atomic<bool> installed{false};

}  // namespace

bool ending_hold(const std::wstring* temp_path) {
  std::lock_guard<std::recursive_mutex> lock(lists_lock);
  if (process_ending.load()) return false;
  held.push_back(temp_path);
  return true;
}

void ending_let_go(const std::wstring* temp_path) {
  std::lock_guard<std::recursive_mutex> lock(lists_lock);
  held.erase(std::remove(held.begin(), held.end(), temp_path), held.end());
}

ending_held_lock::ending_held_lock() { lists_lock.lock(); }
ending_held_lock::~ending_held_lock() { lists_lock.unlock(); }

bool ending_begun() { return process_ending.load(); }

void ending_add_hook(ending_hook hook, void* context) {
  std::lock_guard<std::recursive_mutex> lock(lists_lock);
  for (const auto& h : hooks)
    if (h.first == hook && h.second == context) return;
  hooks.emplace_back(hook, context);
}

void ending_remove_hook(ending_hook hook, void* context) {
  std::lock_guard<std::recursive_mutex> lock(lists_lock);
  hooks.erase(std::remove(hooks.begin(), hooks.end(), std::make_pair(hook, context)), hooks.end());
}

bool ending_step_begin() {
  stepping.store(GetCurrentThreadId());
  if (!process_ending.load()) return true;
  stepping.store(0);
  return false;
}

void ending_step_end() { stepping.store(0); }

static bool ends_the_run(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return true;
    default:
      return false;
  }
}

// The hooks run, in the order they came (one may put its file in place, a
// trace, with commit_now); then the files still held are removed. A step
// under way on another thread ends within a write and a rename: waited for,
// up to a second for a file system that hangs.
static void end_from_outside() {
  process_ending.store(true);
  const ULONGLONG start = GetTickCount64();
  const DWORD self = GetCurrentThreadId();
  for (DWORD in = stepping.load(); in != 0 && in != self; in = stepping.load()) {
    if (GetTickCount64() - start > step_wait_ms) break;
    Sleep(1);
  }
  std::vector<std::pair<ending_hook, void*>> to_run;
  {
    std::lock_guard<std::recursive_mutex> lock(lists_lock);
    to_run = hooks;
  }
  for (const auto& h : to_run) h.first(h.second);
  std::lock_guard<std::recursive_mutex> lock(lists_lock);
  for (const std::wstring* path : held) DeleteFileW(path->c_str());
  held.clear();
}

bool ending_run_for_event(unsigned long event) {
  if (!ends_the_run(event)) return false;
  end_from_outside();
  return true;
}

void ending_forget_end() { process_ending.store(false); }

// On the console's own thread. A second event while the first is handled
// waits for the first to end the process.
static BOOL WINAPI on_control(DWORD event) {
  if (!ends_the_run(event)) return FALSE;
  if (process_ending.exchange(true)) {
    Sleep(INFINITE);
    return TRUE;
  }
  end_from_outside();
  // Ended here rather than by the default handler: nothing of the program
  // runs on, and no lock a stopped thread held is waited for.
  TerminateProcess(GetCurrentProcess(), control_c_exit);
  return TRUE;
}

void ending_install() {
  if (installed.exchange(true)) return;
  SetConsoleCtrlHandler(on_control, TRUE);
}
