#include "thumbs/halftone_stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace corvelle {

namespace {

// The overlaps along one axis, as whole numbers. Source pixel j covers
// [j a, (j + 1) a) and target pixel i covers [i b, (i + 1) b) of the line
// [0, D b), with D the target length: for a plain source of S pixels a is
// D and b is S (positions in units of 1/D source pixel). So every overlap
// is an integer and those of one target pixel add up to b. All of them are
// divided by gcd(a, b) to keep the sums small.
struct AxisWeights {
  std::vector<int> first;             // first source pixel of each target pixel
  std::vector<std::size_t> offset;    // target i's weights: [offset[i], offset[i + 1])
  std::vector<std::uint32_t> weight;  // one per covered source pixel, in order
  std::uint64_t total = 0;            // what the weights of one target pixel add up to
  std::uint64_t whole = 0;            // the weight of a source pixel wholly inside one
};

// `source_span` is a and `target_span` b above; the caller sees to it that
// [0, D b) ends within the source's last pixel.
AxisWeights MeasureAxis(int source_length, int target_length, std::int64_t source_span,
                        std::int64_t target_span) {
  const std::int64_t a = source_span;
  const std::int64_t b = target_span;
  const std::int64_t d = target_length;
  const std::int64_t g = std::gcd(a, b);
  AxisWeights axis;
  axis.total = static_cast<std::uint64_t>(b / g);
  axis.whole = static_cast<std::uint64_t>(a / g);
  axis.first.resize(static_cast<std::size_t>(d));
  axis.offset.resize(static_cast<std::size_t>(d) + 1);
  axis.weight.reserve(static_cast<std::size_t>(source_length + d));
  for (std::int64_t i = 0; i < d; ++i) {
    const std::int64_t low = i * b;
    const std::int64_t high = low + b;
    const std::int64_t first = low / a;
    const std::int64_t last = (high - 1) / a;
    axis.first[static_cast<std::size_t>(i)] = static_cast<int>(first);
    axis.offset[static_cast<std::size_t>(i)] = axis.weight.size();
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t overlap = std::min(high, (j + 1) * a) - std::max(low, j * a);
      axis.weight.push_back(static_cast<std::uint32_t>(overlap / g));
    }
  }
  axis.offset[static_cast<std::size_t>(d)] = axis.weight.size();
  return axis;
}

AxisWeights MeasurePlainAxis(int source_length, int target_length) {
  return MeasureAxis(source_length, target_length, target_length, source_length);
}

// The same weights with as many for every target pixel (the most any one
// has), the missing ones 0, so that the loop over them runs alike for
// every pixel and its branch is foreseen. A pixel near the end whose
// padded run would pass the last source pixel starts earlier instead, its
// zeros in front.
struct EvenWeights {
  std::size_t taps = 0;
  std::vector<int> first;
  std::vector<std::uint32_t> weight;  // target i's: [i taps, (i + 1) taps)
};

EvenWeights Even(const AxisWeights& axis, int source_length) {
  EvenWeights even;
  const std::size_t targets = axis.first.size();
  for (std::size_t i = 0; i < targets; ++i)
    even.taps = std::max(even.taps, axis.offset[i + 1] - axis.offset[i]);
  even.first.resize(targets);
  even.weight.assign(targets * even.taps, 0);
  for (std::size_t i = 0; i < targets; ++i) {
    const std::size_t count = axis.offset[i + 1] - axis.offset[i];
    const int first = std::min(axis.first[i], source_length - static_cast<int>(even.taps));
    const auto lead = static_cast<std::size_t>(axis.first[i] - first);
    even.first[i] = first;
    std::copy_n(axis.weight.begin() + static_cast<std::ptrdiff_t>(axis.offset[i]), count,
                even.weight.begin() + static_cast<std::ptrdiff_t>(i * even.taps + lead));
  }
  return even;
}

// The high 64 bits of the 128-bit product a x b: with the compiler's 128-bit
// integers where it has them, otherwise from the four 32 x 32-bit partial
// products. Defining CORVELLE_PORTABLE_PIXEL_CODE picks the latter anywhere.
std::uint64_t MultiplyHigh(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && !defined(CORVELLE_PORTABLE_PIXEL_CODE)
  using Wide = unsigned __int128;
  return static_cast<std::uint64_t>((static_cast<Wide>(a) * b) >> 64);
#else
  constexpr std::uint64_t kLow = 0xFFFFFFFFu;
  const std::uint64_t a_low = a & kLow, a_high = a >> 32;
  const std::uint64_t b_low = b & kLow, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  // The middle column: the carry out of the low word plus both cross
  // products' low halves, which cannot overflow 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLow) + (low_high & kLow);
  return a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32);
#endif
}

// numerator / denominator rounded to the nearest integer, halves up, for
// quotients of at most 255, without a 64-bit division per colour byte. As
// floor(n / d + 1/2) = floor((2n + d) / 2d), it divides 2n + d by 2d: by
// multiplying with a 64-bit reciprocal where both fit 32 bits (exact for
// every 32-bit dividend), otherwise by a floating-point estimate corrected
// by one exact integer step.
class RoundingDivider {
 public:
  explicit RoundingDivider(std::uint64_t denominator)
      : denominator_(denominator), twice_(2 * denominator) {
    // The largest dividend: a mean of 255 gives 2 * 255 d + d.
    if (511 * denominator <= std::numeric_limits<std::uint32_t>::max()) {
      reciprocal_ = std::numeric_limits<std::uint64_t>::max() / twice_ + 1;
    } else {
      inverse_ = 1.0 / static_cast<double>(twice_);
    }
  }

  std::uint8_t operator()(std::uint64_t numerator) const {
    const std::uint64_t n = 2 * numerator + denominator_;
    if (reciprocal_ != 0) return static_cast<std::uint8_t>(MultiplyHigh(reciprocal_, n));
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
  std::uint64_t reciprocal_ = 0;
  double inverse_ = 0.0;
};

// Row loops in blocks of 16 with a fixed inner count and unaliased
// pointers, which the compiler turns into vector code; the rest of a row
// goes one by one. "Unaliased" is a promise in GCC's, Clang's and MSVC's
// own keyword; other compilers get plain pointers.
constexpr std::size_t kBlock = 16;

#if (defined(__GNUC__) || defined(_MSC_VER)) && !defined(CORVELLE_PORTABLE_PIXEL_CODE)
#define CORVELLE_RESTRICT __restrict
#else
#define CORVELLE_RESTRICT
#endif

template <typename Acc>
void CopyRow(Acc* CORVELLE_RESTRICT sums, const std::uint8_t* CORVELLE_RESTRICT row,
             std::size_t length) {
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) sums[x + k] = row[x + k];
  }
  for (; x < length; ++x) sums[x] = row[x];
}

template <typename Acc>
void AddRow(Acc* CORVELLE_RESTRICT sums, const std::uint8_t* CORVELLE_RESTRICT row,
            std::size_t length) {
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) sums[x + k] += row[x + k];
  }
  for (; x < length; ++x) sums[x] += row[x];
}

template <typename Acc>
void ScaleRow(Acc* sums, Acc factor, std::size_t length) {
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) sums[x + k] *= factor;
  }
  for (; x < length; ++x) sums[x] *= factor;
}

template <typename Acc>
void SetWeightedRow(Acc* CORVELLE_RESTRICT sums, const std::uint8_t* CORVELLE_RESTRICT row,
                    Acc weight, std::size_t length) {
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) sums[x + k] = weight * row[x + k];
  }
  for (; x < length; ++x) sums[x] = weight * row[x];
}

template <typename Acc>
void AddWeightedRow(Acc* CORVELLE_RESTRICT sums, const std::uint8_t* CORVELLE_RESTRICT row,
                    Acc weight, std::size_t length) {
  std::size_t x = 0;
  for (; x + kBlock <= length; x += kBlock) {
    for (std::size_t k = 0; k < kBlock; ++k) sums[x + k] += weight * row[x + k];
  }
  for (; x < length; ++x) sums[x] += weight * row[x];
}

// The weighted sum of the source rows under target row k, for every byte of
// a source row. Rows wholly inside the target row all carry the same weight
// (the target length over the gcd), so they are added plainly and scaled
// once; only the one or two rows cut at the edges are multiplied.
template <typename Acc>
void SumRows(const Image& source, const AxisWeights& down, int k, Acc* sums,
             std::size_t length) {
  const std::size_t begin = down.offset[static_cast<std::size_t>(k)];
  const std::size_t end = down.offset[static_cast<std::size_t>(k) + 1];
  const int first_row = down.first[static_cast<std::size_t>(k)];
  const auto whole = static_cast<Acc>(down.whole);
  bool started = false;
  for (std::size_t t = begin; t < end; ++t) {
    if (down.weight[t] != whole) continue;
    const std::uint8_t* row = source.ScanLine(first_row + static_cast<int>(t - begin));
    if (started) {
      AddRow(sums, row, length);
    } else {
      CopyRow(sums, row, length);
      started = true;
    }
  }
  if (started && whole != 1) ScaleRow(sums, whole, length);
  for (std::size_t t = begin; t < end; ++t) {
    if (down.weight[t] == whole) continue;
    const std::uint8_t* row = source.ScanLine(first_row + static_cast<int>(t - begin));
    const auto weight = static_cast<Acc>(down.weight[t]);
    if (started) {
      AddWeightedRow(sums, row, weight, length);
    } else {
      SetWeightedRow(sums, row, weight, length);
      started = true;
    }
  }
}

// Rows first (the weighted sum of the source rows under one target row, for
// every source column), then across that sum for every target column. Acc
// holds a column sum (at most 255 times the vertical total), Sum a pixel's
// whole weighted sum (at most 255 times both totals).
// One target row from the column sums of its source rows: every pixel the
// weighted sum across its source columns, divided. kTaps is the number of
// weights per pixel where it is fixed at compile time (so that the loop
// over them unrolls), 0 where it is taken from `even`.
template <std::size_t kTaps, typename Acc, typename Sum>
void SumAcross(const Acc* sums, const EvenWeights& even, const RoundingDivider& shared_divide,
               std::uint8_t* out) {
  // A copy of its own, which the stores to `out` (bytes, which may alias
  // anything) cannot touch, so that it stays in registers.
  const RoundingDivider divide = shared_divide;
  const std::size_t taps = kTaps != 0 ? kTaps : even.taps;
  const std::uint32_t* weight = even.weight.data();
  for (const int first : even.first) {
    const Acc* column = sums + 3 * static_cast<std::size_t>(first);
    Sum blue = 0;
    Sum green = 0;
    Sum red = 0;
    for (std::size_t t = 0; t < taps; ++t, column += 3) {
      const Sum w = weight[t];
      blue += w * column[0];
      green += w * column[1];
      red += w * column[2];
    }
    weight += taps;
    out[0] = divide(blue);
    out[1] = divide(green);
    out[2] = divide(red);
    out += 3;
  }
}

template <typename Acc, typename Sum>
using AcrossRow = void (*)(const Acc*, const EvenWeights&, const RoundingDivider&,
                           std::uint8_t*);

// The fixed counts that a shrink by less than 3 (such as a web copy's)
// and every enlargement have.
template <typename Acc, typename Sum>
AcrossRow<Acc, Sum> ChooseAcross(std::size_t taps) {
  switch (taps) {
    case 1:
      return SumAcross<1, Acc, Sum>;
    case 2:
      return SumAcross<2, Acc, Sum>;
    case 3:
      return SumAcross<3, Acc, Sum>;
    case 4:
      return SumAcross<4, Acc, Sum>;
    default:
      return SumAcross<0, Acc, Sum>;
  }
}

template <typename Acc, typename Sum>
void StretchRows(const Image& source, Image& dest, const AxisWeights& across,
                 const AxisWeights& down) {
  const int dest_width = dest.width();
  const int dest_height = dest.height();
  const std::size_t row_length = 3 * static_cast<std::size_t>(source.width());
  const bool direct = dest.format() == ImageFormat::kRgb24;
  const RoundingDivider divide(across.total * down.total);
  const EvenWeights even = Even(across, source.width());
  const AcrossRow<Acc, Sum> sum_across = ChooseAcross<Acc, Sum>(even.taps);

  std::vector<Acc> sums(row_length);
  std::vector<std::uint8_t> colours(direct ? 0 : 3 * static_cast<std::size_t>(dest_width));
  for (int k = 0; k < dest_height; ++k) {
    SumRows(source, down, k, sums.data(), row_length);
    sum_across(sums.data(), even, divide, direct ? dest.ScanLine(k) : colours.data());
    if (!direct) {
      for (int i = 0; i < dest_width; ++i) {
        const std::uint8_t* pixel = colours.data() + 3 * static_cast<std::size_t>(i);
        dest.SetPixelColour(i, k, MakeColour(pixel[2], pixel[1], pixel[0]));
      }
    }
  }
}

// Picks the narrowest sums that cannot overflow: 32 bits for the whole sum
// of a pixel (with room for the rounding term) for all usual sizes, and for
// the column sums for every source of fewer than 16 million rows; 16 bits
// for the column sums where the rows of one target row weigh at most 257,
// which halves the work of summing rows.
void Stretch(const Image& source, Image& dest, const AxisWeights& across, const AxisWeights& down) {
  constexpr std::uint64_t kNarrow = std::numeric_limits<std::uint32_t>::max();
  constexpr std::uint64_t kNarrowest = std::numeric_limits<std::uint16_t>::max();
  if (511 * across.total * down.total <= kNarrow && 255 * down.total <= kNarrowest) {
    StretchRows<std::uint16_t, std::uint32_t>(source, dest, across, down);
  } else if (511 * across.total * down.total <= kNarrow) {
    StretchRows<std::uint32_t, std::uint32_t>(source, dest, across, down);
  } else if (255 * down.total <= kNarrow) {
    StretchRows<std::uint32_t, std::uint64_t>(source, dest, across, down);
  } else {
    StretchRows<std::uint64_t, std::uint64_t>(source, dest, across, down);
  }
}

}  // namespace

void StretchHalftone(const Image& source, Image& dest) {
  Stretch(source, dest, MeasurePlainAxis(source.width(), dest.width()),
          MeasurePlainAxis(source.height(), dest.height()));
}

void StretchHalftoneReduced(const Image& source, Image& dest, int whole_width, int whole_height,
                            int eighths) {
  // In units of 1/(eighths D) of a whole picture's pixel, reduced pixel j
  // covers [8 D j, 8 D (j + 1)) and target pixel i [whole i, whole (i + 1)).
  // Sizes past what JPEG has, or an image of another reduction, take the
  // plain stretch.
  constexpr int kMostWhole = 65535;
  constexpr int kMostTarget = 1 << 27;
  auto reduced_side = [eighths](std::int64_t whole) { return (whole * eighths + 7) / 8; };
  if (eighths < 1 || eighths > 8 || whole_width > kMostWhole || whole_height > kMostWhole ||
      dest.width() > kMostTarget || dest.height() > kMostTarget ||
      reduced_side(whole_width) != source.width() ||
      reduced_side(whole_height) != source.height()) {
    StretchHalftone(source, dest);
    return;
  }
  const AxisWeights across =
      MeasureAxis(source.width(), dest.width(), 8 * std::int64_t{dest.width()},
                  std::int64_t{whole_width} * eighths);
  const AxisWeights down =
      MeasureAxis(source.height(), dest.height(), 8 * std::int64_t{dest.height()},
                  std::int64_t{whole_height} * eighths);
  Stretch(source, dest, across, down);
}

}  // namespace corvelle
