// The mixing both scalers share: a mixed byte, a row of pixels mixed many lanes at a time and a
// pixel mixed alone agree, and the pair of enlarged rows enlarges each source row once for a run
// of output rows that read it, copying or mixing only the columns and rows asked for.
#include "hosts/picture/mixing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace hosts::picture {
namespace {

TEST(MixByte, RoundsEachChannelAsMixDoes) {
  for (std::uint32_t weight = 0; weight < kWholeWeight; ++weight) {
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t b = 0; b < 256; ++b) {
        // Each byte in its own channel of a pixel.
        const std::uint32_t expected = Mix(a << 8, b << 8, weight) >> 8 & 0xFFu;
        ASSERT_EQ(MixByte(a, b, kWholeWeight - weight, weight), expected)
            << a << " " << b << " " << weight;
      }
    }
  }
}

// Rows long enough for every lane width and a remainder after it, and a row shorter than any.
TEST(MixRows, MixesEveryPixelAsMixDoesAtEveryWeight) {
  std::mt19937 random(29);
  for (const std::size_t width : {std::size_t{3}, std::size_t{67}}) {
    std::vector<std::uint32_t> first(width), second(width), mixed(width + 1);
    for (std::size_t x = 0; x < width; ++x) {
      first[x] = static_cast<std::uint32_t>(random());
      second[x] = static_cast<std::uint32_t>(random());
    }
    first[0] = 0x00000000u;
    second[0] = 0xFFFFFFFFu;
    for (std::uint32_t weight = 0; weight < kWholeWeight; ++weight) {
      mixed[width] = 0x12345678u;
      MixRows(first.data(), second.data(), weight, mixed.data(), width);
      for (std::size_t x = 0; x < width; ++x) {
        ASSERT_EQ(mixed[x], Mix(first[x], second[x], weight)) << width << " " << x << " " << weight;
      }
      ASSERT_EQ(mixed[width], 0x12345678u) << "written past the row";
    }
  }
}

// Source rows whose pixels tell their row and column apart, enlarged by an identity across, and
// output rows that show row 0, mix rows 0 and 1, show row 1 twice, mix 1 and 2, go back to mixing
// 1 and 2 after showing 2, and end on row 3 alone.
class EnlargedRowPairTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kWidth = 40;
  static constexpr std::uint32_t kUntouched = 0x12345678u;

  static std::uint32_t SourcePixel(int row, std::size_t x) {
    return 0xFF000000u | ((static_cast<std::uint32_t>(row) * 0x3F1D07u +
                           static_cast<std::uint32_t>(x) * 0x010305u) &
                          0xFFFFFFu);
  }

  // Makes `rows`, columns `left` to `left + width`, into out_, counting the rows enlarged.
  void Make(RowSpan rows, std::size_t left, std::size_t width) {
    out_.assign(taps_.size() * kWidth, kUntouched);
    enlarged_.clear();
    pair_.Make(taps_, rows, left, width, out_.data(), kWidth, [&](int row, std::uint32_t* scaled) {
      enlarged_.push_back(row);
      for (std::size_t x = left; x < left + width; ++x) scaled[x] = SourcePixel(row, x);
    });
  }

  std::uint32_t Expected(std::size_t y, std::size_t x) const {
    const Tap& tap = taps_[y];
    return Mix(SourcePixel(tap.first, x), SourcePixel(tap.second, x), tap.weight);
  }

  const std::vector<Tap> taps_ = {{0, 0, 0},  {0, 1, 96}, {1, 1, 0},   {1, 1, 0},
                                  {1, 2, 40}, {2, 2, 0},  {1, 2, 200}, {3, 3, 0}};
  EnlargedRowPair pair_;
  std::vector<std::uint32_t> out_;
  std::vector<int> enlarged_;

  void SetUp() override { pair_.Resize(kWidth); }
};

TEST_F(EnlargedRowPairTest, EnlargesEachSourceRowOnceForARunOfOutputRowsThatReadIt) {
  Make({0, 100}, 0, kWidth);
  // Row 1 is kept through its own rows into the mix with row 2, and after row 2 alone the mix
  // of 1 and 2 finds both still kept.
  EXPECT_EQ(enlarged_, (std::vector<int>{0, 1, 2, 3}));
  for (std::size_t y = 0; y < taps_.size(); ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) {
      ASSERT_EQ(out_[y * kWidth + x], Expected(y, x)) << x << "," << y;
    }
  }
}

// A wide part (mixed many lanes at a time) and a narrow one (a pixel at a time), each within the
// rows asked: the same pixels there, and nothing written elsewhere.
TEST_F(EnlargedRowPairTest, MakesOnlyTheColumnsAndRowsAskedTheSameHoweverNarrow) {
  struct Part {
    RowSpan rows;
    std::size_t left, width;
  };
  for (const Part& part : {Part{{1, 7}, 3, 30}, Part{{1, 7}, 5, kFewPixels - 1},
                           Part{{-2, 2}, 0, 1}, Part{{6, 9}, 20, 20}}) {
    Make(part.rows, part.left, part.width);
    for (std::size_t y = 0; y < taps_.size(); ++y) {
      const bool row_asked =
          static_cast<int>(y) >= part.rows.first && static_cast<int>(y) < part.rows.end;
      for (std::size_t x = 0; x < kWidth; ++x) {
        const bool asked = row_asked && x >= part.left && x < part.left + part.width;
        ASSERT_EQ(out_[y * kWidth + x], asked ? Expected(y, x) : kUntouched)
            << x << "," << y << " of columns from " << part.left << ", " << part.width << " wide";
      }
    }
  }
}

}  // namespace
}  // namespace hosts::picture
