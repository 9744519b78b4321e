#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Pictures that share bytes of an archive (a record's two pictures share its
// colour table; a TIM's pictures, one per table, share its pixels) must agree
// on them. Each file's offer for a range of bytes is a claim; a file changes a
// value of a claim when the new value differs from the archive's, and two
// files disagree where both change the same value to different values.

// What one value of a claim is: a 4-bit pixel (each nibble of a byte), an
// 8-bit pixel, or a 16-bit colour (two bytes from the claim's start on). A
// file that changes part of a value gives the whole value.
enum class value_size { nibble, byte, word };

// New bytes that one picture file gives for a range of an archive.
struct byte_claim {
  int64_t offset = 0;                  // of the range's first byte in the archive
  std::span<const uint8_t> new_bytes;  // what the file gives
  std::span<const uint8_t> original;   // what the archive holds there, as long (else the shorter counts)
  value_size values = value_size::byte;
  int file = 0;                        // the caller's number for the picture file
};

// Two files that change the same value to different values.
struct disagreement {
  int file_a = 0;      // file_a <= file_b (equal: one file's claims overlap and disagree)
  int file_b = 0;
  int64_t offset = 0;  // the first byte where they disagree
  bool operator==(const disagreement&) const = default;
};

// Every pair of files that disagree, each pair once at the first byte where
// it does, ordered by file_a, then file_b.
std::vector<disagreement> find_disagreements(std::span<const byte_claim> claims);

// Writes the values the claims change into `archive`, which holds the
// archive's bytes from offset `base` on; bytes of a claim outside it are left
// out. Meant for claims that find_disagreements finds in agreement (where two
// disagree, the later claim's value wins).
void apply_claims(std::span<const byte_claim> claims, int64_t base, std::span<uint8_t> archive);
