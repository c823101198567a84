#include "thumbs/resample.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

// The fast paths use GCC's and Clang's vector types and, on x86, SSE2; other
// compilers (or a build that defines CORVELLE_PORTABLE_PIXEL_CODE) take the
// plain C++ versions, which give the same bits.
#if defined(__has_builtin) && !defined(CORVELLE_PORTABLE_PIXEL_CODE)
#if __has_builtin(__builtin_convertvector)
#define CORVELLE_VECTOR_PAIRS 1
#endif
#endif
#if defined(CORVELLE_VECTOR_PAIRS) && defined(__SSE2__)
#define CORVELLE_SSE2_STORE 1
#include <emmintrin.h>
#endif

#include "image/rounding.h"
#include "image/progress.h"
#include "thumbs/image_transform.h"

namespace corvelle {

namespace {

// Intermediate results are formed at extended precision and rounded to
// 32-bit floats only where a value is stored. The results are defined by the
// x87 extended format (long double with a 64-bit significand, as GCC and
// Clang have it on x86); the double-precision shortcut below leans on it too.
// Where long double is another type (plain double with MSVC and on 32-bit
// ARM, 113 bits on AArch64) the resampler still works, but some pixels may
// differ in their last bit, so such a build has to ask for it by defining
// CORVELLE_INEXACT_EXTENDED.
using Extended = long double;
#if !defined(CORVELLE_INEXACT_EXTENDED)
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the resampling kernels are defined by x87 extended precision");
#endif

constexpr Extended kPi = 3.141592653589793238462643383279502884L;
constexpr Extended kTwoThirds = 2.0L / 3.0L;
constexpr Extended kOneSixth = 1.0L / 6.0L;
constexpr Extended kSixteenThirds = 16.0L / 3.0L;
constexpr Extended kMinusSevenThirds = -7.0L / 3.0L;
constexpr Extended kThirtyTwoThirds = 32.0L / 3.0L;

float Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float px = static_cast<float>(kPi * x);
  return static_cast<float>(std::sin(static_cast<Extended>(px)) / px);
}

}  // namespace

float TriangleFilter(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return static_cast<float>(1.0L - x);
  return 0.0f;
}

float HermiteFilter(float x) {
  x = std::fabs(x);
  if (x < 1.0f) {
    const Extended e = x;
    return static_cast<float>((2.0L * e - 3.0L) * (e * e) + 1.0L);
  }
  return 0.0f;
}

float BellFilter(float x) {
  x = std::fabs(x);
  if (x < 0.5f) return static_cast<float>(0.75L - static_cast<Extended>(x) * x);
  if (x < 1.5f) {
    const float t = static_cast<float>(static_cast<Extended>(x) - 1.5L);
    return static_cast<float>(0.5L * (static_cast<Extended>(t) * t));
  }
  return 0.0f;
}

float BSplineFilter(float x) {
  x = std::fabs(x);
  if (x < 1.0f) {
    const float tt = static_cast<float>(static_cast<Extended>(x) * x);
    return static_cast<float>(0.5L * tt * x - tt + kTwoThirds);
  }
  if (x < 2.0f) {
    const float t = static_cast<float>(2.0L - x);
    return static_cast<float>(kOneSixth * (static_cast<Extended>(t) * t) * t);
  }
  return 0.0f;
}

float Lanczos3Filter(float x) {
  x = std::fabs(x);
  if (x < 3.0f) {
    const float near = Sinc(x);
    const float third = static_cast<float>(static_cast<Extended>(x) / 3.0L);
    return static_cast<float>(static_cast<Extended>(near) * Sinc(third));
  }
  return 0.0f;
}

// Mitchell-Netravali cubic with B = C = 1/3.
float MitchellFilter(float x) {
  x = std::fabs(x);
  if (x < 1.0f) {
    const float tt = static_cast<float>(static_cast<Extended>(x) * x);
    const float p =
        static_cast<float>(7.0L * (static_cast<Extended>(x) * tt) - 12.0L * tt + kSixteenThirds);
    return static_cast<float>(p / 6.0L);
  }
  if (x < 2.0f) {
    const float tt = static_cast<float>(static_cast<Extended>(x) * x);
    const float p = static_cast<float>(kMinusSevenThirds * (static_cast<Extended>(x) * tt) +
                                       12.0L * tt - 20.0L * x + kThirtyTwoThirds);
    return static_cast<float>(p / 6.0L);
  }
  return 0.0f;
}

const std::array<FilterEntry, 6> ResizeFilterTable = {{
    {TriangleFilter, 1.0f},
    {HermiteFilter, 1.0f},
    {BellFilter, 1.5f},
    {BSplineFilter, 2.0f},
    {Lanczos3Filter, 3.0f},
    {MitchellFilter, 2.0f},
}};

namespace {

struct Tap {
  int index;     // source pixel along the pass direction
  float weight;  // as the kernel gave it, not normalised
};

struct ContributorList {
  std::vector<Tap> taps;
  std::size_t exact_taps = 0;  // leading taps summed in double; see ExactPrefix
  // The lowest and the highest source index with a non-zero weight.
  int first = std::numeric_limits<int>::max();
  int last = std::numeric_limits<int>::min();
};

// The power of two of the lowest set bit of a non-zero float.
int LowestBitExponent(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto biased = static_cast<int>(bits >> 23 & 0xFF);
  std::uint32_t significand = bits & 0x7FFFFF;
  int exponent = -149;  // subnormals
  if (biased != 0) {
    significand |= 0x800000;
    exponent = biased - 150;
  }
  return exponent + std::countr_zero(significand);
}

// Each tap adds byte x Weight to a float sum at extended precision and rounds
// the sum to a float. Where the exact sum has at most 53 significant bits,
// the extended sum and a double sum are both exact and round to the same
// float, and doubles are much faster. This returns how many leading taps of
// a list have such sums whatever the bytes:
// - a product has at most 8 + 24 significant bits, so it is exact in double;
// - with 2^e the lowest set bit of the Weights so far, every product is a
//   multiple of 2^e, and so is every sum: it starts at 0, and rounding a
//   multiple of 2^e to long double or float gives one again (the value
//   itself, or a multiple of a spacing coarser than 2^e);
// - `bound` covers the magnitude of every exact sum so far: each rounding to
//   long double and then to float enlarges a magnitude by less than a factor
//   1 + 2^-23, and the factor 1 + 2^-22 also absorbs the rounding of `bound`;
// so while bound < 2^(e + 53), every sum fits in 53 bits. As e only falls and
// bound only grows, the taps that qualify are a prefix of the list.
std::size_t ExactPrefix(const std::vector<Tap>& taps) {
  int lowest = std::numeric_limits<int>::max();
  double bound = 0.0;
  for (std::size_t t = 0; t < taps.size(); ++t) {
    const float weight = taps[t].weight;
    if (weight == 0.0f) continue;
    lowest = std::min(lowest, LowestBitExponent(weight));
    bound = (bound + 255.0 * std::fabs(static_cast<double>(weight))) * (1.0 + 0x1p-22);
    if (!(bound < std::ldexp(1.0, lowest + 53))) return t;  // also for an infinite or NaN Weight
  }
  return taps.size();
}

// Length-1 lines have no span to map onto, so they scale by D alone.
float ScaleFactor(int source_length, int dest_length) {
  if (source_length > 1) {
    return static_cast<float>(static_cast<Extended>(dest_length - 1) / (source_length - 1));
  }
  return static_cast<float>(static_cast<Extended>(dest_length) / source_length);
}

// One list per output index, in order; `report(i)` runs before index i.
template <typename Report>
std::vector<ContributorList> BuildContributors(int source_length, int dest_length, float scale,
                                               FilterFunction kernel, float support,
                                               Report report) {
  const bool shrinking = scale < 1.0f;
  float width = support;
  float stretch = 1.0f;
  if (shrinking) {
    width = static_cast<float>(static_cast<Extended>(support) / scale);
    stretch = static_cast<float>(1.0L / scale);
  }
  const auto room = static_cast<std::size_t>(SafeTrunc(2.0L * width + 1.0L));

  std::vector<ContributorList> lists(static_cast<std::size_t>(dest_length));
  for (int i = 0; i < dest_length; ++i) {
    report(i);
    std::vector<Tap>& taps = lists[static_cast<std::size_t>(i)].taps;
    taps.reserve(room);
    const float centre = static_cast<float>(static_cast<Extended>(i) / scale);
    const std::int64_t first = FloorInt(static_cast<Extended>(centre) - width);
    const std::int64_t last = CeilInt(static_cast<Extended>(centre) + width);
    for (std::int64_t j = first; j <= last; ++j) {
      const Extended offset = static_cast<Extended>(centre) - static_cast<Extended>(j);
      float weight;
      if (shrinking) {
        const float argument = static_cast<float>(offset / stretch);
        weight = static_cast<float>(static_cast<Extended>(kernel(argument)) / stretch);
      } else {
        weight = kernel(static_cast<float>(offset));
      }
      if (weight == 0.0f) continue;
      std::int64_t n = j;
      if (j < 0) {
        n = -j;
      } else if (j >= source_length) {
        n = 2 * static_cast<std::int64_t>(source_length) - j - 1;
      }
      // Only a window wider than the line reflects past its other end; such
      // a tap counts for nothing (its index is kept in range all the same).
      if (n < 0 || n >= source_length) {
        taps.push_back({0, 0.0f});
      } else {
        taps.push_back({static_cast<int>(n), weight});
      }
    }
    ContributorList& list = lists[static_cast<std::size_t>(i)];
    list.exact_taps = ExactPrefix(taps);
    for (const Tap& tap : taps) {
      if (tap.weight == 0.0f) continue;
      list.first = std::min(list.first, tap.index);
      list.last = std::max(list.last, tap.index);
    }
  }
  return lists;
}

// Consecutive lists [begin, end) whose taps lie in the source positions
// first .. last.
struct ListGroup {
  int begin;
  int end;
  int first;
  int last;
};

// Groups the lists so that a group's source positions, staged as lanes of
// doubles, stay few enough to be at hand in the cache; only a single list
// may span more.
std::vector<ListGroup> GroupLists(const std::vector<ContributorList>& lists) {
  constexpr std::int64_t kMaxPositions = 1024;
  std::vector<ListGroup> groups;
  for (int i = 0; i < static_cast<int>(lists.size()); ++i) {
    const ContributorList& list = lists[static_cast<std::size_t>(i)];
    if (!groups.empty()) {
      ListGroup& group = groups.back();
      const int first = std::min(group.first, list.first);
      const int last = std::max(group.last, list.last);
      if (static_cast<std::int64_t>(last) - first < kMaxPositions) {
        group = {group.begin, i + 1, first, last};
        continue;
      }
    }
    groups.push_back({i, i + 1, list.first, list.last});
  }
  return groups;
}

// Room for the staged positions of the largest group.
std::size_t StagedRoom(const std::vector<ListGroup>& groups) {
  std::int64_t room = 0;
  for (const ListGroup& group : groups) {
    room = std::max(room, static_cast<std::int64_t>(group.last) - group.first + 1);
  }
  return static_cast<std::size_t>(room);
}

// Lines are filtered a block at a time: their sums are independent, so the
// processor overlaps the long chains of rounded additions, and the colour
// bytes of the block's lines fill vector registers two doubles at a time.
constexpr int kBlock = 8;
constexpr int kLanes = 3 * kBlock;  // blue, green, red of line 0, then of line 1, ...
constexpr int kPairs = kLanes / 2;

#if defined(CORVELLE_VECTOR_PAIRS)
// Vectors of the compiler (one SSE2 register for two doubles).
using DoublePair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

// Each lane rounded to a float and widened again.
inline DoublePair RoundToFloats(DoublePair pair) {
  return __builtin_convertvector(__builtin_convertvector(pair, FloatPair), DoublePair);
}
#else
// Two doubles with the few operations the filter loop needs.
struct DoublePair {
  double lanes[2];

  double operator[](int i) const { return lanes[i]; }
  friend DoublePair operator+(const DoublePair& a, const DoublePair& b) {
    return {a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1]};
  }
  friend DoublePair operator*(const DoublePair& a, double factor) {
    return {a.lanes[0] * factor, a.lanes[1] * factor};
  }
};

inline DoublePair RoundToFloats(DoublePair pair) {
  return {static_cast<float>(pair.lanes[0]), static_cast<float>(pair.lanes[1])};
}
#endif

// The colour bytes of the block's lines at one position along the pass.
struct alignas(16) LaneValues {
  double lanes[kLanes];

  DoublePair Pair(int p) const {
    DoublePair pair;
    std::memcpy(&pair, &lanes[2 * p], sizeof pair);
    return pair;
  }
};

// Every byte value as a double, so staging needs no conversions.
constexpr std::array<double, 256> kByteValues = [] {
  std::array<double, 256> values{};
  for (int b = 0; b < 256; ++b) values[static_cast<std::size_t>(b)] = b;
  return values;
}();

// Each lane clamped to 0..255 (NaN gives 0) and rounded to the nearest,
// halves to even.
#if defined(CORVELLE_SSE2_STORE)
// Four lanes at a time: the minimum keeps NaN, which converts like every
// negative or huge value to the "integer indefinite" INT_MIN; the conversion
// rounds halves to even, and the packs saturate what is left to 0..255.
[[gnu::always_inline]] inline void StoreLanes(const DoublePair (&sums)[kPairs], std::uint8_t* out) {
  const __m128 top = _mm_set1_ps(255.0f);
  const auto words = [&](int p) {
    const __m128 floats = _mm_movelh_ps(_mm_cvtpd_ps(sums[p]), _mm_cvtpd_ps(sums[p + 1]));
    return _mm_cvtps_epi32(_mm_min_ps(top, floats));
  };
#pragma GCC unroll 3
  for (int q = 0; q < kPairs / 4; ++q) {
    const __m128i shorts = _mm_packs_epi32(words(4 * q), words(4 * q + 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * q), _mm_packus_epi16(shorts, shorts));
  }
}
#else
std::uint8_t ToByte(float value) {
  if (value > 255.0f) return 255;
  if (!(value >= 0.0f)) return 0;
  const int whole = static_cast<int>(value);
  const float fraction = value - static_cast<float>(whole);
  // Without branches: on noisy pictures the fraction is unpredictable.
  const int up = static_cast<int>(fraction > 0.5f) | (static_cast<int>(fraction == 0.5f) & whole);
  return static_cast<std::uint8_t>(whole + up);
}

void StoreLanes(const DoublePair (&sums)[kPairs], std::uint8_t* out) {
  for (int l = 0; l < kLanes; ++l) out[l] = ToByte(static_cast<float>(sums[l / 2][l % 2]));
}
#endif

// The rule itself for the taps from `tap` on: product and sum at extended
// precision, the sum rounded to a float after every tap.
[[gnu::noinline]] void FinishLanesExtended(std::vector<Tap>::const_iterator tap,
                                           std::vector<Tap>::const_iterator end,
                                           const LaneValues* values, int first,
                                           const std::array<DoublePair, kPairs>& start,
                                           std::uint8_t* out) {
  float lanes[kLanes];
  for (int l = 0; l < kLanes; ++l) lanes[l] = static_cast<float>(start[l / 2][l % 2]);
  for (; tap != end; ++tap) {
    if (tap->weight == 0.0f) continue;
    const LaneValues& bytes = values[tap->index - first];
    for (int l = 0; l < kLanes; ++l) {
      lanes[l] = static_cast<float>(lanes[l] + static_cast<Extended>(bytes.lanes[l]) * tap->weight);
    }
  }
  DoublePair sums[kPairs];
  for (int p = 0; p < kPairs; ++p) sums[p] = DoublePair{lanes[2 * p], lanes[2 * p + 1]};
  StoreLanes(sums, out);
}

// Applies `list` to the block's lines staged in `values` (one entry per
// source position from `first` on) and puts the resulting bytes in `out`.
void FilterLanes(const ContributorList& list, const LaneValues* values, int first,
                 std::uint8_t* out) {
  DoublePair sums[kPairs] = {};  // each lane a float value
  const auto exact_end = list.taps.begin() + static_cast<std::ptrdiff_t>(list.exact_taps);
  for (auto tap = list.taps.begin(); tap != exact_end; ++tap) {
    if (tap->weight == 0.0f) continue;
    const double weight = tap->weight;
    const LaneValues& bytes = values[tap->index - first];
#pragma GCC unroll 12
    for (int p = 0; p < kPairs; ++p) {
      sums[p] = RoundToFloats(sums[p] + bytes.Pair(p) * weight);
    }
  }
  if (exact_end != list.taps.end()) {
    FinishLanesExtended(exact_end, list.taps.end(), values, first, std::to_array(sums), out);
    return;
  }
  StoreLanes(sums, out);
}

// Stages source positions `group.first` on of rows k0 .. k0 + rows - 1 for
// the row pass. A short last block repeats its last row; those lanes are
// never stored.
void StageRows(const Image& source, int k0, int rows, const ListGroup& group,
               LaneValues* staged) {
  if (source.format() == ImageFormat::kRgb24) {
    const std::uint8_t* lines[kBlock];
    for (int r = 0; r < kBlock; ++r) lines[r] = source.ScanLine(k0 + std::min(r, rows - 1));
    for (int x = group.first; x <= group.last; ++x) {
      double* lanes = staged[x - group.first].lanes;
#pragma GCC unroll 8
      for (int r = 0; r < kBlock; ++r) {
        const std::uint8_t* bgr = lines[r] + 3 * static_cast<std::size_t>(x);
        lanes[3 * r] = kByteValues[bgr[0]];
        lanes[3 * r + 1] = kByteValues[bgr[1]];
        lanes[3 * r + 2] = kByteValues[bgr[2]];
      }
    }
    return;
  }
  for (int x = group.first; x <= group.last; ++x) {
    double* lanes = staged[x - group.first].lanes;
    for (int r = 0; r < kBlock; ++r) {
      const ColourRGB colour = source.GetPixelColour(x, k0 + std::min(r, rows - 1));
      for (int b = 0; b < 3; ++b) lanes[3 * r + b] = kByteValues[colour >> (8 * b) & 0xFF];
    }
  }
}

// Stages work rows `group.first` on of columns k0 .. k0 + columns - 1 for
// the column pass; the lanes of missing columns are 0.
void StageColumns(const std::vector<std::uint8_t*>& work_rows, int k0, int columns,
                  const ListGroup& group, LaneValues* staged) {
  for (int y = group.first; y <= group.last; ++y) {
    const std::uint8_t* bytes =
        work_rows[static_cast<std::size_t>(y)] + 3 * static_cast<std::size_t>(k0);
    double* lanes = staged[y - group.first].lanes;
    if (columns == kBlock) {
#pragma GCC unroll 24
      for (int l = 0; l < kLanes; ++l) lanes[l] = kByteValues[bytes[l]];
    } else {
      for (int l = 0; l < kLanes; ++l) lanes[l] = l < 3 * columns ? kByteValues[bytes[l]] : 0.0;
    }
  }
}

// Row pointers from the top, so the pass loops index rows directly.
template <typename Image, typename Byte>
std::vector<Byte*> RowPointers(Image& image) {
  std::vector<Byte*> rows(static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) rows[static_cast<std::size_t>(y)] = image.ScanLine(y);
  return rows;
}

int Saturate(std::int64_t value) {
  return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

// Rows of the source into the work image (as wide as the destination).
void FilterRows(const Image& source, const std::vector<std::uint8_t*>& work_rows, int dest_width,
                FilterFunction kernel, float support, ImageTransform& transform) {
  const int source_width = source.width();
  const int source_height = source.height();
  const float xscale = ScaleFactor(source_width, dest_width);
  const int list_max = Saturate(5 * (static_cast<std::int64_t>(dest_width) - 1));
  const std::vector<ContributorList> lists =
      BuildContributors(source_width, dest_width, xscale, kernel, support,
                        [&](int i) { transform.Report(i, list_max); });
  const int pass_max = Saturate(5 * (static_cast<std::int64_t>(source_height) - 1));
  const std::vector<ListGroup> groups = GroupLists(lists);
  std::vector<LaneValues> staged(StagedRoom(groups));
  for (int k0 = 0; k0 < source_height; k0 += kBlock) {
    const int rows = std::min(kBlock, source_height - k0);
    // Nothing outside sees the work image, so its rows need not wait for
    // their reports.
    for (const ListGroup& group : groups) {
      StageRows(source, k0, rows, group, staged.data());
      for (int i = group.begin; i < group.end; ++i) {
        std::uint8_t out[kLanes];
        FilterLanes(lists[static_cast<std::size_t>(i)], staged.data(), group.first, out);
        for (int r = 0; r < rows; ++r) {
          std::memcpy(
              work_rows[static_cast<std::size_t>(k0 + r)] + 3 * static_cast<std::size_t>(i),
              out + 3 * r, 3);
        }
      }
    }
    for (int r = 0; r < rows; ++r) {
      transform.Report(Saturate(static_cast<std::int64_t>(k0 + r) + source_height), pass_max);
    }
  }
}

// Columns of the work image (`source_height` rows) into the destination.
void FilterColumns(const std::vector<std::uint8_t*>& work_rows, int source_height, Image& dest,
                   FilterFunction kernel, float support, ImageTransform& transform) {
  const int dest_width = dest.width();
  const int dest_height = dest.height();
  const float yscale = ScaleFactor(source_height, dest_height);
  const int list_max = Saturate(5 * (static_cast<std::int64_t>(dest_height) - 1));
  const std::vector<ContributorList> lists =
      BuildContributors(source_height, dest_height, yscale, kernel, support, [&](int i) {
        transform.Report(Saturate(i + 2 * static_cast<std::int64_t>(dest_height)), list_max);
      });
  const bool direct = dest.format() == ImageFormat::kRgb24;
  std::vector<std::uint8_t*> dest_rows;
  if (direct) dest_rows = RowPointers<Image, std::uint8_t>(dest);
  const int column_offset = Saturate(SafeTrunc(1.5L * dest_width));
  const int column_max = Saturate(SafeTrunc(2.5L * (dest_width - 1)));
  // Output row i of a block of columns: their bytes at i * kLanes.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(dest_height) * kLanes);
  const std::vector<ListGroup> groups = GroupLists(lists);
  std::vector<LaneValues> staged(StagedRoom(groups));
  // Without a progress callback nothing can look at Dest between two column
  // reports, so the block is stored row by row, which suits the cache.
  const bool by_rows = direct && !transform.on_progress();
  for (int k0 = 0; k0 < dest_width; k0 += kBlock) {
    const int columns = std::min(kBlock, dest_width - k0);
    for (const ListGroup& group : groups) {
      StageColumns(work_rows, k0, columns, group, staged.data());
      for (int i = group.begin; i < group.end; ++i) {
        FilterLanes(lists[static_cast<std::size_t>(i)], staged.data(), group.first,
                    &block[static_cast<std::size_t>(i) * kLanes]);
      }
    }
    for (int c = 0; c < columns; ++c) {
      const int k = k0 + c;
      transform.Report(Saturate(static_cast<std::int64_t>(k) + column_offset), column_max);
      if (by_rows) continue;
      for (int i = 0; i < dest_height; ++i) {
        const std::uint8_t* bgr = &block[static_cast<std::size_t>(i) * kLanes + 3 * c];
        if (direct) {
          std::memcpy(dest_rows[static_cast<std::size_t>(i)] + 3 * static_cast<std::size_t>(k), bgr,
                      3);
        } else {
          dest.SetPixelColour(k, i, MakeColour(bgr[2], bgr[1], bgr[0]));
        }
      }
    }
    if (by_rows) {
      for (int i = 0; i < dest_height; ++i) {
        std::memcpy(dest_rows[static_cast<std::size_t>(i)] + 3 * static_cast<std::size_t>(k0),
                    &block[static_cast<std::size_t>(i) * kLanes],
                    3 * static_cast<std::size_t>(columns));
      }
    }
  }
}

}  // namespace

void Resample(const Image& source, Image& dest, FilterFunction kernel, float support,
              ImageTransform& transform) {
  const int source_height = source.height();
  if (source.width() < 1 || source_height < 1) {
    throw ImageError("Source graphic too small");
  }
  if (dest.width() <= 1 || dest.height() <= 1) {
    throw ImageError("Destination graphic too small");
  }
  // Lines are filtered a block at a time, but a column of Dest is stored only
  // after its own progress report, so what a callback sees of Dest (and what
  // an error leaves behind) is as column by column.
  Image work;
  work.NewImage(dest.width(), source_height, ImageFormat::kRgb24, nullptr, 0, 0);
  const std::vector<std::uint8_t*> work_rows = RowPointers<Image, std::uint8_t>(work);
  FilterRows(source, work_rows, dest.width(), kernel, support, transform);
  FilterColumns(work_rows, source_height, dest, kernel, support, transform);
}

}  // namespace corvelle
