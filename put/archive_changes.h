#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "put/agreement.h"

// The bytes that picture files change in one archive. While an archive is
// checked, each file's changes are gathered as runs; once all its files are
// in, the runs become the archive's changed ranges, merged where files share
// bytes. Only changed bytes are kept (and, inside a run, the few unchanged
// bytes between them), never the archive's other bytes.

// Bytes of one file's run, from `at` on in the gathering's pool.
struct change_run {
  int64_t offset = 0;
  size_t length = 0;
  size_t at = 0;
  value_size values = value_size::byte;
  int file = 0;
};

struct change_gathering {
  std::vector<change_run> runs;
  std::vector<uint8_t> pool;
};

// Adds the runs of `fresh`, a file's bytes for the range at `offset`, where
// they change the values of `original` (as long as `fresh`): each run begins
// and ends on a value; for words, on the range's even bytes.
void gather_changes(change_gathering& gathering, int64_t offset, std::span<const uint8_t> fresh,
                    std::span<const uint8_t> original, value_size values, int file);

// One range of the archive's new bytes, from `at` on in the changes' pool.
struct changed_range {
  int64_t offset = 0;
  size_t length = 0;
  size_t at = 0;
};

// The archive's changes: ranges in ascending order, none overlapping.
struct archive_changes {
  std::vector<changed_range> ranges;
  std::vector<uint8_t> pool;
};

// The archive's bytes [offset, offset + out.size()), those past its end zero.
using original_reader = std::function<void(int64_t offset, std::span<uint8_t> out)>;

// Turns the gathering's runs into `out` (the gathering is emptied). Runs that
// overlap are merged over the archive's bytes as agreement.h says; each pair
// of files that disagree there is added to `disagreements` once, at the first
// byte where they do.
void settle_changes(change_gathering& gathering, const original_reader& read_original, archive_changes& out,
                    std::vector<disagreement>& disagreements);

// True when a range of `changes` reaches into [offset, offset + length).
bool changes_reach(const archive_changes& changes, int64_t offset, int64_t length);

// Writes the bytes of `changes` that fall into `bytes`, which holds the
// archive's bytes from `base` on.
void apply_changes(const archive_changes& changes, int64_t base, std::span<uint8_t> bytes);
