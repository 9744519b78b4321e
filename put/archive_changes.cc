#include "put/archive_changes.h"

#include <algorithm>
#include <cstring>

namespace {

// Unchanged bytes between two changes up to this many join them in one run:
// fewer runs for pictures redrawn in places, and the bytes cost no more than
// a run's own record.
constexpr size_t join_gap = 32;

// The first value from `at` on (in steps of `step` bytes: two for words, one
// otherwise) where fresh and original differ, or `length`.
size_t next_change(const uint8_t* fresh, const uint8_t* original, size_t at, size_t length, size_t step) {
  // Long equal stretches are skipped a block at a time.
  constexpr size_t block = 64;
  while (at + block <= length && std::memcmp(fresh + at, original + at, block) == 0) at += block;
  for (; at < length; at += step) {
    if (fresh[at] != original[at]) return at;
    if (step == 2 && at + 1 < length && fresh[at + 1] != original[at + 1]) return at;
  }
  return length;
}

}  // namespace

void gather_changes(change_gathering& gathering, int64_t offset, std::span<const uint8_t> fresh,
                    std::span<const uint8_t> original, value_size values, int file) {
  const size_t length = std::min(fresh.size(), original.size());
  const uint8_t* f = fresh.data();
  const uint8_t* o = original.data();
  if (std::memcmp(f, o, length) == 0) return;
  const size_t step = values == value_size::word ? 2 : 1;
  auto add_run = [&](size_t start, size_t end) {
    gathering.runs.push_back(change_run{offset + static_cast<int64_t>(start), end - start, gathering.pool.size(), values, file});
    gathering.pool.insert(gathering.pool.end(), f + start, f + end);
  };
  size_t start = next_change(f, o, 0, length, step);
  if (start >= length) return;
  size_t end = std::min(start + step, length);  // past the last change of the run
  for (size_t at = end; at < length; at += step) {
    const bool changed = f[at] != o[at] || (step == 2 && at + 1 < length && f[at + 1] != o[at + 1]);
    if (changed) {
      end = std::min(at + step, length);
      continue;
    }
    if (at - end < join_gap) continue;
    // The run ends: the next begins at the next change.
    add_run(start, end);
    start = next_change(f, o, at, length, step);
    if (start >= length) return;
    end = std::min(start + step, length);
    at = start;
  }
  add_run(start, end);
}

void settle_changes(change_gathering& gathering, const original_reader& read_original, archive_changes& out,
                    std::vector<disagreement>& disagreements) {
  std::vector<change_run>& runs = gathering.runs;
  std::stable_sort(runs.begin(), runs.end(), [](const change_run& a, const change_run& b) { return a.offset < b.offset; });
  out = archive_changes{};
  // A run that overlaps no other is the new bytes as they are; the pool is
  // taken over whole, and overlapping runs' merges added at its end.
  out.pool = std::move(gathering.pool);
  std::vector<uint8_t> merged;
  std::vector<byte_claim> claims;
  size_t unused = 0;
  for (size_t first = 0; first < runs.size();) {
    int64_t end = runs[first].offset + static_cast<int64_t>(runs[first].length);
    size_t last = first + 1;
    while (last < runs.size() && runs[last].offset < end) {
      end = std::max(end, runs[last].offset + static_cast<int64_t>(runs[last].length));
      ++last;
    }
    const int64_t start = runs[first].offset;
    if (last == first + 1) {
      out.ranges.push_back(changed_range{start, runs[first].length, runs[first].at});
      first = last;
      continue;
    }
    merged.assign(static_cast<size_t>(end - start), 0);
    read_original(start, merged);
    claims.clear();
    for (size_t i = first; i < last; ++i) {
      const change_run& r = runs[i];
      claims.push_back(byte_claim{r.offset, std::span<const uint8_t>(out.pool).subspan(r.at, r.length),
                                  std::span<const uint8_t>(merged).subspan(static_cast<size_t>(r.offset - start), r.length),
                                  r.values, r.file});
      unused += r.length;
    }
    // Each pair once, at the first byte where they disagree: the ranges come
    // in ascending order.
    for (const disagreement& d : find_disagreements(claims)) {
      const bool told = std::any_of(disagreements.begin(), disagreements.end(), [&](const disagreement& e) {
        return e.file_a == d.file_a && e.file_b == d.file_b;
      });
      if (!told) disagreements.push_back(d);
    }
    // The claims read the original bytes: merge into a copy of them.
    std::vector<uint8_t> result = merged;
    apply_claims(claims, start, result);
    out.ranges.push_back(changed_range{start, result.size(), out.pool.size()});
    out.pool.insert(out.pool.end(), result.begin(), result.end());
    first = last;
  }
  runs.clear();
  runs.shrink_to_fit();
  gathering.pool.clear();
  // Where merges left much of the pool unused, it is packed again.
  if (unused > out.pool.size() / 4) {
    std::vector<uint8_t> packed;
    size_t total = 0;
    for (const changed_range& r : out.ranges) total += r.length;
    packed.reserve(total);
    for (changed_range& r : out.ranges) {
      const size_t at = packed.size();
      packed.insert(packed.end(), out.pool.begin() + static_cast<std::ptrdiff_t>(r.at),
                    out.pool.begin() + static_cast<std::ptrdiff_t>(r.at + r.length));
      r.at = at;
    }
    out.pool = std::move(packed);
  }
}

namespace {

// The first range that ends past `offset`.
std::vector<changed_range>::const_iterator first_ending_past(const archive_changes& changes, int64_t offset) {
  return std::upper_bound(changes.ranges.begin(), changes.ranges.end(), offset,
                          [](int64_t at, const changed_range& r) { return at < r.offset + static_cast<int64_t>(r.length); });
}

}  // namespace

bool changes_reach(const archive_changes& changes, int64_t offset, int64_t length) {
  const auto r = first_ending_past(changes, offset);
  return length > 0 && r != changes.ranges.end() && r->offset < offset + length && r->length > 0;
}

void apply_changes(const archive_changes& changes, int64_t base, std::span<uint8_t> bytes) {
  const int64_t end = base + static_cast<int64_t>(bytes.size());
  for (auto r = first_ending_past(changes, base); r != changes.ranges.end() && r->offset < end; ++r) {
    const int64_t from = std::max(r->offset, base);
    const int64_t to = std::min(r->offset + static_cast<int64_t>(r->length), end);
    if (from < to)
      std::memcpy(bytes.data() + (from - base), changes.pool.data() + r->at + static_cast<size_t>(from - r->offset),
                  static_cast<size_t>(to - from));
  }
}
