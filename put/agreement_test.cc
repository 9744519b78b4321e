/*
 * Runs small offers over an eight-byte archive through the search for disagreements and, where
 * none is expected, through the merge, comparing the whole result. A second test merges into a
 * buffer that holds only a middle part of the archive. Offers own their bytes while claims merely
 * view them, so each test keeps its offers alive as long as the claims.
 */
#include "put/agreement.h"

#include <gtest/gtest.h>

#include <vector>

// How a failing test shows a disagreement.
void PrintTo(const disagreement& d, std::ostream* os) {
  *os << "{" << d.file_a << ", " << d.file_b << " at " << d.offset << "}";
}

namespace {

using bytes = std::vector<uint8_t>;

struct offer {
  int64_t offset;
  bytes fresh;
  value_size values;
  int file;
};

struct agreement_case {
  const char* what;
  std::vector<offer> offers;
  // Empty means the offers must agree; only then is `merged` compared.
  std::vector<disagreement> found;
  bytes merged;  // the archive after apply_claims, where they agree
};

// The archive the offers are claims on: bytes 0 .. 7 hold 0x10 .. 0x17.
const bytes archive = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};

// The claims point into `offers` and `archive`, so a temporary list passed here would leave them
// dangling once the statement ends. Each offer must lie within the archive's eight bytes for
// `subspan` to be valid.
std::vector<byte_claim> claims_of(const std::vector<offer>& offers) {
  std::vector<byte_claim> claims;
  for (const offer& o : offers)
    claims.push_back(byte_claim{o.offset, o.fresh,
                                std::span<const uint8_t>(archive).subspan(static_cast<size_t>(o.offset), o.fresh.size()),
                                o.values, o.file});
  return claims;
}

TEST(Agreement, FilesThatShareBytesMustAgree) {
  using v = value_size;
  // In the two-pixel case 0x10 to 0x1F gives mask 0x0F and 0x10 to 0xE0 gives 0xF0: no bit is
  // shared, and byte 0 goes to 0x1F, then 0xEF. In the colour case either changed byte claims the
  // whole word, so the files clash at byte 4, although the second leaves that byte as it was.
  const agreement_case cases[] = {
      {"one changes, the other gives the archive's bytes",
       {{2, {0x12, 0x99}, v::byte, 1}, {2, {0x12, 0x13}, v::byte, 2}}, {},
       {0x10, 0x11, 0x12, 0x99, 0x14, 0x15, 0x16, 0x17}},
      {"both make the same change",
       {{2, {0x12, 0x99}, v::byte, 1}, {2, {0x12, 0x99}, v::byte, 2}}, {},
       {0x10, 0x11, 0x12, 0x99, 0x14, 0x15, 0x16, 0x17}},
      {"both change a byte, differently",
       {{2, {0x12, 0x99}, v::byte, 2}, {2, {0x12, 0x98}, v::byte, 1}}, {{1, 2, 3}}, {}},
      {"the two bytes of one colour changed by two files",
       {{4, {0x99, 0x15}, v::word, 1}, {4, {0x14, 0x99}, v::word, 2}}, {{1, 2, 4}}, {}},
      {"the two pixels of one 4-bit byte changed by two files",
       {{0, {0x1F}, v::nibble, 1}, {0, {0xE0}, v::nibble, 2}}, {},
       {0xEF, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
      {"one 4-bit pixel changed differently",
       {{0, {0x1F}, v::nibble, 1}, {0, {0x1E}, v::nibble, 2}}, {{1, 2, 0}}, {}},
      {"ranges that overlap in part, at the first byte they disagree on",
       {{1, {0x11, 0x12, 0x93, 0x94}, v::byte, 3}, {3, {0x83, 0x84, 0x15}, v::byte, 4}}, {{3, 4, 3}}, {}},
      {"a third file that keeps the bytes does not count",
       {{0, {0x90}, v::byte, 1}, {0, {0x10}, v::byte, 2}, {0, {0x80}, v::byte, 3}}, {{1, 3, 0}}, {}},
      {"ranges apart never disagree",
       {{0, {0x90, 0x91}, v::byte, 1}, {2, {0x80, 0x81}, v::byte, 2}}, {},
       {0x90, 0x91, 0x80, 0x81, 0x14, 0x15, 0x16, 0x17}},
  };
  for (const agreement_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<byte_claim> claims = claims_of(c.offers);
    EXPECT_EQ(find_disagreements(claims), c.found);
    if (!c.found.empty()) continue;
    // Merging into a copy keeps `archive` unchanged for the claims that view it and for the next
    // case.
    bytes merged = archive;
    apply_claims(claims, 0, merged);
    EXPECT_EQ(merged, c.merged);
  }
}

TEST(Agreement, ApplyingLeavesOutBytesOutsideTheBuffer) {
  const std::vector<offer> offers = {{2, {0x92, 0x93, 0x94, 0x95}, value_size::byte, 1}};
  const std::vector<byte_claim> claims = claims_of(offers);
  bytes part(archive.begin() + 3, archive.begin() + 5);  // bytes 3 and 4
  // The claim covers bytes 2 to 5 and the buffer 3 and 4, so the loop runs from 3 up to 5 and
  // takes the claim's second and third bytes.
  apply_claims(claims, 3, part);
  EXPECT_EQ(part, (bytes{0x93, 0x94}));
}

}  // namespace
