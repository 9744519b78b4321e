// Archives cut short or with extreme header fields: decoding never crashes,
// writes only into the output folder, and reads what an archive does not hold
// as zero bytes.
#include <map>

#include "archive/test_fixtures.h"
#include "archive/tim_offsets.h"

namespace archive_test {
namespace {

class MalformedTest : public ArchiveTest {
 protected:
  // Converts `data` as the archive `file` (its layout chosen by its name)
  // and returns every file it wrote, by name.
  std::map<std::string, bytes> converted(const char* file, const bytes& data) {
    empty_out();
    const std::string path = archive(file);
    write_archive(path, {{0, data}});
    EXPECT_EQ(convert(path), outcome::go_on);
    expect_clean_end();
    std::map<std::string, bytes> files;
    for (const std::string& name : written()) {
      files[name] = read_whole(out(name));
      EXPECT_TRUE(read_bmp(out(name)).ok) << name;
    }
    return files;
  }

  // An archive cut at `cut` converts exactly as the whole one with every
  // byte from `cut` on set to zero.
  void expect_cut_reads_as_zero(const char* file, const bytes& whole, size_t cut) {
    SCOPED_TRACE(testing::Message() << file << " cut at " << cut);
    bytes zeroed = whole;
    std::fill(zeroed.begin() + cut, zeroed.end(), 0);
    const auto from_zeroed = converted(file, zeroed);
    const auto from_cut = converted(file, bytes(whole.begin(), whole.begin() + cut));
    EXPECT_EQ(from_cut.size(), from_zeroed.size());
    EXPECT_TRUE(from_cut == from_zeroed);
  }
};

TEST_F(MalformedTest, SingleTimCutAtEveryLength) {
  const tim_image tims[] = {
      make_tim({.flags = 8, .units = 1, .rows = 3, .declared_tables = 3}),
      make_tim({.flags = 9, .units = 3, .rows = 2, .declared_tables = 2}),
  };
  for (const tim_image& tim : tims)
    for (size_t cut = 0; cut <= tim.data.size(); ++cut)
      expect_cut_reads_as_zero("SLOT.DAT", tim.data, cut);
}

TEST_F(MalformedTest, TableArchivesCutAroundEveryEntry) {
  struct archive_case {
    const char* file;
    const tim_table* table;
  };
  const archive_case cases[] = {
      {"BJ.DAT", &tim_pair_table},
      {"SUIRI.DAT", &suiri_table},
      {"TEL.DAT", &tel_table},
  };
  for (const archive_case& c : cases) {
    bytes whole;
    std::vector<size_t> cuts;
    for (int i = 0; i < c.table->entries; ++i) {
      const tim_image tim = make_tim({.flags = uint16_t(8 + i % 2), .units = 2, .rows = 2,
                                      .declared_tables = uint16_t(1 + i % 2), .seed = unsigned(i)});
      const size_t at = c.table->offsets[i];
      whole.resize(at + tim.data.size());
      std::copy(tim.data.begin(), tim.data.end(), whole.begin() + at);
      for (size_t d : {size_t{0}, size_t{1}, size_t{19}, size_t{20}, size_t{21}, tim.data.size() - 13,
                       tim.data.size() / 2, tim.data.size() - 1})
        cuts.push_back(at + d);
    }
    for (size_t cut : cuts) expect_cut_reads_as_zero(c.file, whole, cut);
  }
}

struct field_case {
  const char* what;
  size_t at;     // offset of the field in the TIM
  int bits;      // 16 or 32
  uint32_t value;
  size_t files;  // pictures that come out
};

TEST_F(MalformedTest, ExtremeHeaderFields) {
  const tim_image tim = make_tim({.flags = 8, .units = 2, .rows = 2, .declared_tables = 2});
  const size_t width_at = 8 + get32(tim.data, 8) + 8;
  const field_case cases[] = {
      {"T = 65535, two tables held", 18, 16, 0xFFFF, 2},
      {"T = 0", 18, 16, 0, 1},
      {"L = 0", 8, 32, 0, 1},
      {"L = 4 GiB - 1", 8, 32, 0xFFFFFFFF, 0},
      {"L just below 4 GiB", 8, 32, 0xFFFFFFF0, 0},
      {"L past the end", 8, 32, 0x10000, 0},
      {"W = 65535", width_at, 16, 0xFFFF, 0},
      {"H = 65535", width_at + 2, 16, 0xFFFF, 0},
      {"W = 1024, H = 512 past the end", width_at, 32, 0x02000400, 2},
      {"W = 0, H = 0", width_at, 32, 0, 0},
      {"flags 0xFFFF", 4, 16, 0xFFFF, 0},
      {"flags high half ignored", 6, 16, 0xFFFF, 2},
      {"identifier 0xFFFF", 0, 16, 0xFFFF, 0},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.what);
    bytes data = tim.data;
    if (c.bits == 16) put16(data, c.at, c.value);
    else put32(data, c.at, c.value);
    EXPECT_EQ(converted("TITLE.DAT", data).size(), c.files);
  }
}

}  // namespace
}  // namespace archive_test
