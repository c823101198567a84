#include "thumbs/halftone_stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace corvelle {

namespace {

// The overlaps along one axis, as whole numbers. Positions are measured in
// units of 1/D source pixel (D the target length, S the source length):
// source pixel j covers [jD, (j+1)D) and target pixel i covers [iS, (i+1)S),
// so every overlap is an integer and those of one target pixel add up to S.
// All of them are divided by gcd(S, D) to keep the sums small.
struct AxisWeights {
  std::vector<int> first;             // first source pixel of each target pixel
  std::vector<std::size_t> offset;    // target i's weights: [offset[i], offset[i + 1])
  std::vector<std::uint32_t> weight;  // one per covered source pixel, in order
  std::uint64_t total = 0;            // what the weights of one target pixel add up to
};

AxisWeights MeasureAxis(int source_length, int target_length) {
  const std::int64_t s = source_length;
  const std::int64_t d = target_length;
  const std::int64_t g = std::gcd(s, d);
  AxisWeights axis;
  axis.total = static_cast<std::uint64_t>(s / g);
  axis.first.resize(static_cast<std::size_t>(d));
  axis.offset.resize(static_cast<std::size_t>(d) + 1);
  axis.weight.reserve(static_cast<std::size_t>(s + d));
  for (std::int64_t i = 0; i < d; ++i) {
    const std::int64_t low = i * s;
    const std::int64_t high = low + s;
    const std::int64_t first = low / d;
    const std::int64_t last = (high - 1) / d;
    axis.first[static_cast<std::size_t>(i)] = static_cast<int>(first);
    axis.offset[static_cast<std::size_t>(i)] = axis.weight.size();
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t overlap = std::min(high, (j + 1) * d) - std::max(low, j * d);
      axis.weight.push_back(static_cast<std::uint32_t>(overlap / g));
    }
  }
  axis.offset[static_cast<std::size_t>(d)] = axis.weight.size();
  return axis;
}

// numerator / denominator rounded to the nearest integer, halves up, for
// quotients of at most 255. The quotient is estimated in floating point and
// corrected by one exact integer step, which avoids a 64-bit division per
// colour byte.
class RoundingDivider {
 public:
  explicit RoundingDivider(std::uint64_t denominator)
      : denominator_(denominator),
        twice_(2 * denominator),
        inverse_(1.0 / static_cast<double>(twice_)) {}

  std::uint8_t operator()(std::uint64_t numerator) const {
    // floor(numerator / denominator + 1/2) = floor((2 n + d) / 2 d)
    const std::uint64_t n = 2 * numerator + denominator_;
    auto q = static_cast<std::uint64_t>(static_cast<double>(n) * inverse_);
    if (q * twice_ > n) {
      --q;
    } else if ((q + 1) * twice_ <= n) {
      ++q;
    }
    return static_cast<std::uint8_t>(q);
  }

 private:
  std::uint64_t denominator_;
  std::uint64_t twice_;
  double inverse_;
};

// Rows first (the weighted sum of the source rows under one target row, for
// every source column), then across that sum for every target column. Acc
// holds a column sum, at most 255 times the vertical weight total.
template <typename Acc>
void StretchRows(const TDibGraphic& source, TDibGraphic& dest, const AxisWeights& across,
                 const AxisWeights& down) {
  const int source_width = source.Width();
  const int dest_width = dest.Width();
  const int dest_height = dest.Height();
  const std::size_t row_length = 3 * static_cast<std::size_t>(source_width);
  const bool direct = dest.Format() == ImageFormat::Rgb24;
  const RoundingDivider divide(across.total * down.total);

  std::vector<Acc> sums(row_length);
  std::vector<std::uint8_t> colours(direct ? 0 : 3 * static_cast<std::size_t>(dest_width));
  for (int k = 0; k < dest_height; ++k) {
    const std::size_t begin = down.offset[static_cast<std::size_t>(k)];
    const std::size_t end = down.offset[static_cast<std::size_t>(k) + 1];
    const int first_row = down.first[static_cast<std::size_t>(k)];
    {
      const std::uint8_t* row = source.ScanLine(first_row);
      const Acc w = down.weight[begin];
      for (std::size_t x = 0; x < row_length; ++x) sums[x] = w * row[x];
    }
    for (std::size_t t = begin + 1; t < end; ++t) {
      const std::uint8_t* row = source.ScanLine(first_row + static_cast<int>(t - begin));
      const Acc w = down.weight[t];
      for (std::size_t x = 0; x < row_length; ++x) sums[x] += w * row[x];
    }

    std::uint8_t* out = direct ? dest.ScanLine(k) : colours.data();
    for (int i = 0; i < dest_width; ++i) {
      const std::size_t w_begin = across.offset[static_cast<std::size_t>(i)];
      const std::size_t w_end = across.offset[static_cast<std::size_t>(i) + 1];
      const Acc* column = sums.data() + 3 * static_cast<std::size_t>(across.first[i]);
      std::uint64_t blue = 0;
      std::uint64_t green = 0;
      std::uint64_t red = 0;
      for (std::size_t t = w_begin; t < w_end; ++t, column += 3) {
        const std::uint64_t w = across.weight[t];
        blue += w * column[0];
        green += w * column[1];
        red += w * column[2];
      }
      std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(i);
      pixel[0] = divide(blue);
      pixel[1] = divide(green);
      pixel[2] = divide(red);
    }
    if (!direct) {
      for (int i = 0; i < dest_width; ++i) {
        const std::uint8_t* pixel = colours.data() + 3 * static_cast<std::size_t>(i);
        dest.SetPixelColor(i, k, MakeColour(pixel[2], pixel[1], pixel[0]));
      }
    }
  }
}

}  // namespace

void StretchHalftone(const TDibGraphic& source, TDibGraphic& dest) {
  const AxisWeights across = MeasureAxis(source.Width(), dest.Width());
  const AxisWeights down = MeasureAxis(source.Height(), dest.Height());
  // A column sum is at most 255 times the vertical total; 32 bits hold it for
  // every source of fewer than 16 million rows.
  if (down.total <= std::numeric_limits<std::uint32_t>::max() / 255) {
    StretchRows<std::uint32_t>(source, dest, across, down);
  } else {
    StretchRows<std::uint64_t>(source, dest, across, down);
  }
}

}  // namespace corvelle
