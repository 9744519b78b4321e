/*
 * Works out, for each byte of a claim, a mask of the bits its file really changes, and uses that
 * mask both to find files that clash and to write the changes. The search sorts the claims by
 * offset and compares those whose ranges overlap, while the write takes them in the caller's
 * order. Both read the claims' original bytes, so the buffer written to must not be the one those
 * spans view.
 */
#include "put/agreement.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Bytes a claim covers: where its two spans differ in length, the shorter.
size_t length_of(const byte_claim& claim) { return std::min(claim.new_bytes.size(), claim.original.size()); }

// The bits of byte k of `claim` that belong to values the claim changes.
uint8_t changed_bits(const byte_claim& claim, size_t k) {
  const uint8_t* fresh = claim.new_bytes.data();
  const uint8_t* old = claim.original.data();
  switch (claim.values) {
    case value_size::nibble: {
      const unsigned differ = fresh[k] ^ old[k];
      // One differing bit marks its whole nibble: 0x12 to 0x13 gives 0x0F, so the high pixel stays
      // free for another file.
      return static_cast<uint8_t>((differ & 0x0F ? 0x0F : 0) | (differ & 0xF0 ? 0xF0 : 0));
    }
    case value_size::byte:
      return fresh[k] != old[k] ? 0xFF : 0;
    case value_size::word: {
      // Words are paired from the claim's start, whatever its archive offset. In a claim of odd
      // length the last byte stands alone, since `last` is held inside the range.
      const size_t first = k & ~size_t{1};
      const size_t last = std::min(first + 1, length_of(claim) - 1);
      return fresh[first] != old[first] || fresh[last] != old[last] ? 0xFF : 0;
    }
  }
  return 0;
}

int64_t end_of(const byte_claim& claim) { return claim.offset + static_cast<int64_t>(length_of(claim)); }

// The first byte where claims a and b (a starting no later) disagree, or -1.
int64_t first_disagreement(const byte_claim& a, const byte_claim& b) {
  const int64_t end = std::min(end_of(a), end_of(b));
  // Starting at b's offset keeps both indexes from going negative, as a starts no later.
  for (int64_t at = b.offset; at < end; ++at) {
    const size_t ka = static_cast<size_t>(at - a.offset);
    const size_t kb = static_cast<size_t>(at - b.offset);
    const unsigned both = changed_bits(a, ka) & changed_bits(b, kb);
    if (both & (a.new_bytes[ka] ^ b.new_bytes[kb])) return at;
  }
  return -1;
}

}  // namespace

std::vector<disagreement> find_disagreements(std::span<const byte_claim> claims) {
  std::vector<size_t> order(claims.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return claims[x].offset < claims[y].offset; });

  std::map<std::pair<int, int>, int64_t> pairs;
  for (size_t i = 0; i < order.size(); ++i) {
    const byte_claim& a = claims[order[i]];
    for (size_t j = i + 1; j < order.size() && claims[order[j]].offset < end_of(a); ++j) {
      const byte_claim& b = claims[order[j]];
      const int64_t at = first_disagreement(a, b);
      if (at < 0) continue;
      // Ordering the two numbers makes claims of files 2 and 1 share a key with those of 1 and 2.
      const std::pair<int, int> files = std::minmax(a.file, b.file);
      auto [place, fresh] = pairs.try_emplace(files, at);
      // Claims are visited by where they start, so a later pair of claims from the same files can
      // disagree at an earlier byte.
      if (!fresh && at < place->second) place->second = at;
    }
  }
  std::vector<disagreement> found;
  for (const auto& [files, at] : pairs) found.push_back(disagreement{files.first, files.second, at});
  return found;
}

void apply_claims(std::span<const byte_claim> claims, int64_t base, std::span<uint8_t> archive) {
  const int64_t end = base + static_cast<int64_t>(archive.size());
  for (const byte_claim& claim : claims) {
    // A claim wholly outside the buffer leaves `from` at or past `to`, and nothing is written.
    const int64_t from = std::max(claim.offset, base);
    const int64_t to = std::min(end_of(claim), end);
    for (int64_t at = from; at < to; ++at) {
      const size_t k = static_cast<size_t>(at - claim.offset);
      const uint8_t bits = changed_bits(claim, k);
      uint8_t& target = archive[static_cast<size_t>(at - base)];
      target = static_cast<uint8_t>((target & ~bits) | (claim.new_bytes[k] & bits));
    }
  }
}
