#include "platform/ml_ems.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/run_state.h"

namespace {

constexpr char label_a[8] = {'A', 'R', 'C', 'H', 'I', 'V', 'E', 0};
constexpr char label_b[8] = {'O', 'T', 'H', 'E', 'R', 0, 0, 0};
constexpr char blank_label[8] = {};

// Sizes the pool of the test's host.
void start_pool(uint64_t kb) { ems_substitute_start(test_io().system, kb); }

class EmsSubstitute : public ::testing::Test {
 protected:
  void SetUp() override { start_pool(1024); }
  void TearDown() override {
    if (file_) std::fclose(file_);
    start_pool(ems_default_kb);
  }

  // A file of `size` bytes (byte k is k * 7 + 3), positioned at 0.
  FILE* file_of(size_t size) {
    file_ = std::tmpfile();
    for (size_t k = 0; k < size; ++k) std::fputc(static_cast<int>((k * 7 + 3) & 0xFF), file_);
    std::fflush(file_);
    std::rewind(file_);
    return file_;
  }

  // Fills `handle` with the file's first `size` bytes.
  static void refill(FILE* file, ems_handle handle, uint32_t size) {
    std::rewind(file);
    ASSERT_EQ(ml_ems_fill_from_file(file, handle, 0, size), static_cast<int32_t>(size));
  }

  static std::vector<uint8_t> copy_out(ems_handle handle, uint32_t offset, uint32_t bytes) {
    std::vector<uint8_t> out(bytes, 0xEE);
    ml_ems_copy_out(handle, offset, out.data(), bytes);
    return out;
  }

  FILE* file_ = nullptr;
};

TEST_F(EmsSubstitute, ReservesWholePagesWithinTheCapacity) {
  struct reserve_case {
    uint32_t bytes;
    uint32_t pages;  // 0: refused
  };
  // The pool of 1024 KB holds 64 pages.
  for (reserve_case c : {reserve_case{0, 0}, {1, 1}, {16384, 1}, {16385, 2}, {64 * 16384, 64},
                         {64 * 16384 + 1, 0}, {0xFFFFFFFF, 0}}) {
    SCOPED_TRACE(c.bytes);
    start_pool(1024);
    ems_handle handle = ml_ems_reserve(c.bytes);
    EXPECT_EQ(handle != 0, c.pages != 0);
    EXPECT_EQ(ems_substitute_pages_in_use(), c.pages);
  }
}

TEST_F(EmsSubstitute, CapacityIsSharedAndReturnedOnRelease) {
  ems_handle first = ml_ems_reserve(40 * 16384);
  ASSERT_NE(first, 0);
  EXPECT_EQ(ml_ems_reserve(25 * 16384), 0);
  ems_handle second = ml_ems_reserve(24 * 16384);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(ml_ems_release(first), 0);
  EXPECT_EQ(ml_ems_release(first), 1);  // already gone
  EXPECT_EQ(ems_substitute_pages_in_use(), 24u);
  EXPECT_NE(ml_ems_reserve(40 * 16384), 0);
}

TEST_F(EmsSubstitute, HandsOutAtMost255Handles) {
  start_pool(65536);
  std::vector<ems_handle> handles;
  for (int i = 0; i < 255; ++i) handles.push_back(ml_ems_reserve(1));
  EXPECT_EQ(handles.front(), 1);
  EXPECT_EQ(handles.back(), 255);
  EXPECT_EQ(ml_ems_reserve(1), 0);
  ASSERT_EQ(ml_ems_release(17), 0);
  EXPECT_EQ(ml_ems_reserve(1), 17);
  for (ems_handle bad : {0, 256, 0xFFFF}) EXPECT_NE(ml_ems_release(static_cast<ems_handle>(bad)), 0);
}

TEST_F(EmsSubstitute, LabelsNameOneHandle) {
  ems_handle a = ml_ems_reserve(1);
  ems_handle b = ml_ems_reserve(1);
  EXPECT_EQ(ml_ems_lookup_label(label_a), 0);
  EXPECT_EQ(ml_ems_label_handle(b, label_a), 0);
  EXPECT_EQ(ml_ems_label_handle(b, label_a), 0);  // again on the same handle
  EXPECT_NE(ml_ems_label_handle(a, label_a), 0);  // borne by another
  EXPECT_EQ(ml_ems_label_handle(a, label_b), 0);
  EXPECT_EQ(ml_ems_lookup_label(label_a), b);
  EXPECT_EQ(ml_ems_lookup_label(label_b), a);
  EXPECT_NE(ml_ems_label_handle(77, label_a), 0);  // no such handle

  // Blank labels name nothing and may be shared.
  EXPECT_EQ(ml_ems_label_handle(a, blank_label), 0);
  EXPECT_EQ(ml_ems_label_handle(b, blank_label), 0);
  EXPECT_EQ(ml_ems_lookup_label(blank_label), 0);

  // A released handle's label is gone; a new handle starts blank.
  ml_ems_label_handle(b, label_a);
  ml_ems_release(b);
  EXPECT_EQ(ml_ems_lookup_label(label_a), 0);
  EXPECT_EQ(ml_ems_reserve(1), b);
  EXPECT_EQ(ml_ems_lookup_label(label_a), 0);
}

TEST_F(EmsSubstitute, FillCopiesTheFileAndCopyOutReturnsIt) {
  const uint32_t size = 2 * 16384 + 5;
  FILE* file = file_of(size);
  ems_handle handle = ml_ems_reserve(size + 100);
  ASSERT_EQ(ml_ems_fill_from_file(file, handle, 100, size), static_cast<int32_t>(size));
  for (uint32_t offset : {100u, 16383u, 16484u, 100u + size - 3}) {
    SCOPED_TRACE(offset);
    std::vector<uint8_t> got = copy_out(handle, offset, 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(got[i], ((offset - 100 + i) * 7 + 3) & 0xFF);
  }
  // Untouched memory of the handle is zero, and beyond the handle too.
  EXPECT_EQ(copy_out(handle, 0, 2), std::vector<uint8_t>(2, 0));
  std::vector<uint8_t> straddling = copy_out(handle, 3 * 16384 - 1, 3);
  EXPECT_EQ(straddling, std::vector<uint8_t>(3, 0));
  EXPECT_EQ(copy_out(0, 0, 4), std::vector<uint8_t>(4, 0));
}

// A handle reserved after one was released (whose memory it may take over)
// starts as zeros; a fill of many pages takes the file whole.
TEST_F(EmsSubstitute, AHandleAfterAReleasedOneStartsAsZeros) {
  const uint32_t size = 40 * 16384 + 11;
  FILE* file = file_of(size);
  ems_handle first = ml_ems_reserve(size);
  ASSERT_EQ(ml_ems_fill_from_file(file, first, 0, size), static_cast<int32_t>(size));
  EXPECT_EQ(copy_out(first, size - 2, 2), (std::vector<uint8_t>{((size - 2) * 7 + 3) & 0xFF,
                                                                ((size - 1) * 7 + 3) & 0xFF}));
  ASSERT_EQ(ml_ems_release(first), 0);
  for (uint32_t bytes : {size, 30 * 16384u, 16384u}) {
    SCOPED_TRACE(bytes);
    ems_handle again = ml_ems_reserve(bytes);
    ASSERT_NE(again, 0);
    for (uint32_t offset : {0u, 16384u, bytes - 4})
      EXPECT_EQ(copy_out(again, offset, 4), std::vector<uint8_t>(4, 0));
    ASSERT_EQ(ml_ems_release(again), 0);
  }
  // Filled from the start, part way, by a fill that fails, or at an offset:
  // what the fill did not write is zero.
  struct fill_case {
    uint32_t offset, bytes, file_at;
    bool fails;
  } cases[] = {{0, 100, 0, false}, {0, 30 * 16384, size - 1000, true}, {5000, 100, 0, false}};
  for (const fill_case& c : cases) {
    SCOPED_TRACE(c.offset);
    refill(file, first = ml_ems_reserve(size), size);
    ASSERT_EQ(ml_ems_release(first), 0);
    ems_handle again = ml_ems_reserve(size);
    std::fseek(file, c.file_at, SEEK_SET);
    EXPECT_EQ(ml_ems_fill_from_file(file, again, c.offset, c.bytes) < 0, c.fails);
    const uint32_t written_end = c.fails ? 0 : c.offset + c.bytes;
    for (uint32_t at : {written_end, written_end + 16384, size - 4})
      EXPECT_EQ(copy_out(again, at, 4), std::vector<uint8_t>(4, 0)) << at;
    if (c.offset > 0) {
      EXPECT_EQ(copy_out(again, 0, 4), std::vector<uint8_t>(4, 0));
    }
    ASSERT_EQ(ml_ems_release(again), 0);
  }
}

TEST_F(EmsSubstitute, FillFailures) {
  struct fill_case {
    const char* what;
    size_t file_size;
    uint32_t reserve;
    uint32_t offset;
    uint32_t bytes;
    bool no_file;
    bool bad_handle;
  };
  const fill_case cases[] = {
      {"short file", 20000, 40000, 0, 20001, false, false},
      {"past the handle", 40000, 32768, 1, 32768, false, false},
      {"offset past the handle", 40000, 32768, 0xFFFFFFFF, 2, false, false},
      {"no file", 40000, 40000, 0, 100, true, false},
      {"unknown handle", 40000, 40000, 0, 100, false, true},
  };
  for (const fill_case& c : cases) {
    SCOPED_TRACE(c.what);
    start_pool(1024);
    if (file_) std::fclose(file_);
    FILE* file = file_of(c.file_size);
    ems_handle handle = ml_ems_reserve(c.reserve);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(ml_ems_fill_from_file(c.no_file ? nullptr : file, c.bad_handle ? handle + 1 : handle, c.offset,
                                    c.bytes),
              -1);
  }
}

TEST(EmsKbSetting, WholeNumbersOfKbUpTo32Bits) {
  struct parse_case {
    const char* text;
    bool accepted;
    uint64_t kb;
  };
  const parse_case cases[] = {
      {"0", true, 0},
      {"65536", true, 65536},
      {"065536", true, 65536},
      {"4294967295", true, 4294967295u},
      {"00000000000000000000004294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"18446744073709551616", false, 0},  // past 64 bits too
      {"99999999999999999999999999", false, 0},
      {"abc", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {"1x", false, 0},
      {"1.5", false, 0},
      {" 32", false, 0},
      {"32 ", false, 0},
      {"", false, 0},
  };
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t kb = 7;
    EXPECT_EQ(parse_ems_kb_setting(c.text, &kb), c.accepted);
    EXPECT_EQ(kb, c.accepted ? c.kb : 7u) << "untouched when refused";
  }
}

// The capacity the start gives in KB, in whole pages; 0 is no EMS at all.
TEST_F(EmsSubstitute, CapacityIsWholePagesOfTheKbGiven) {
  struct capacity_case {
    uint64_t kb;
    uint32_t room;  // bytes that fit; one more does not
  };
  for (capacity_case c : {capacity_case{0, 0}, {32, 32768}, {40, 32768}, {ems_default_kb, 65536u * 1024}}) {
    SCOPED_TRACE(c.kb);
    start_pool(c.kb);
    EXPECT_EQ(ml_ems_present() != 0, c.kb != 0);
    EXPECT_EQ(ml_ems_reserve(c.room + 1), 0);
    if (c.room > 0) {
      ems_handle handle = ml_ems_reserve(c.room);
      EXPECT_NE(handle, 0);
      ml_ems_release(handle);
    }
  }
}

// Stopped, the pool holds nothing and takes nothing from its host.
TEST_F(EmsSubstitute, StoppedHoldsAndTakesNothing) {
  ASSERT_NE(ml_ems_reserve(100), 0);
  ems_substitute_stop();
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  EXPECT_EQ(ml_ems_present(), 0);
  EXPECT_EQ(ml_ems_reserve(100), 0);
}

TEST_F(EmsSubstitute, ResetEmptiesThePool) {
  ml_ems_label_handle(ml_ems_reserve(100), label_a);
  ml_ems_reserve(16385);
  EXPECT_EQ(ems_substitute_handles_in_use(), 2u);
  EXPECT_EQ(ems_substitute_pages_in_use(), 3u);
  start_pool(1024);
  EXPECT_EQ(ems_substitute_handles_in_use(), 0u);
  EXPECT_EQ(ems_substitute_pages_in_use(), 0u);
  EXPECT_EQ(ml_ems_lookup_label(label_a), 0);
}

}  // namespace
