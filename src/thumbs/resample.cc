#include "thumbs/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "image/numeric.h"
#include "image/progress.h"
#include "thumbs/image_transform.h"

namespace corvelle {

namespace {

// Intermediate results are formed at extended precision and rounded to
// 32-bit floats only where a value is stored.
using Extended = long double;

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
using ContributorList = std::vector<Tap>;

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
    ContributorList& list = lists[static_cast<std::size_t>(i)];
    list.reserve(room);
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
        list.push_back({0, 0.0f});
      } else {
        list.push_back({static_cast<int>(n), weight});
      }
    }
  }
  return lists;
}

struct Sums {
  float blue = 0.0f;
  float green = 0.0f;
  float red = 0.0f;

  // Product and sum at extended precision, the sum rounded to a float.
  void Add(const std::uint8_t* bgr, float weight) {
    blue = static_cast<float>(blue + static_cast<Extended>(bgr[0]) * weight);
    green = static_cast<float>(green + static_cast<Extended>(bgr[1]) * weight);
    red = static_cast<float>(red + static_cast<Extended>(bgr[2]) * weight);
  }
};

// Clamps to 0..255 (NaN gives 0) and rounds to the nearest, halves to even.
std::uint8_t ToByte(float value) {
  if (value > 255.0f) return 255;
  if (!(value >= 0.0f)) return 0;
  const int whole = static_cast<int>(value);
  const float fraction = value - static_cast<float>(whole);
  // Without branches: on noisy pictures the fraction is unpredictable.
  const int up = static_cast<int>(fraction > 0.5f) | (static_cast<int>(fraction == 0.5f) & whole);
  return static_cast<std::uint8_t>(whole + up);
}

void StoreBytes(const Sums& sums, std::uint8_t* bgr) {
  bgr[0] = ToByte(sums.blue);
  bgr[1] = ToByte(sums.green);
  bgr[2] = ToByte(sums.red);
}

// Row pointers from the top, so the pass loops index rows directly.
template <typename Image, typename Byte>
std::vector<Byte*> RowPointers(Image& image) {
  std::vector<Byte*> rows(static_cast<std::size_t>(image.Height()));
  for (int y = 0; y < image.Height(); ++y) rows[static_cast<std::size_t>(y)] = image.ScanLine(y);
  return rows;
}

int Saturate(std::int64_t value) {
  return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

void Resample(const TDibGraphic& source, TDibGraphic& dest, FilterFunction kernel, float support,
              TImageTransform& transform) {
  const int source_width = source.Width();
  const int source_height = source.Height();
  const int dest_width = dest.Width();
  const int dest_height = dest.Height();
  if (source_width < 1 || source_height < 1) {
    throw EVavoravaError("Source graphic too small");
  }
  if (dest_width <= 1 || dest_height <= 1) {
    throw EVavoravaError("Destination graphic too small");
  }

  TDibGraphic work;
  work.NewImage(dest_width, source_height, ImageFormat::Rgb24, nullptr, 0, 0);
  const float xscale = ScaleFactor(source_width, dest_width);
  const float yscale = ScaleFactor(source_height, dest_height);
  const std::vector<std::uint8_t*> work_rows = RowPointers<TDibGraphic, std::uint8_t>(work);

  // Lines are filtered a block at a time: their sums are independent, so
  // the processor overlaps the long chains of rounded additions. Each line's
  // progress report still comes just before that line is stored, so what a
  // callback sees (and what an error leaves behind) is as line by line.
  constexpr int kBlock = 8;

  // Rows of the source into the work image.
  {
    const int list_max = Saturate(5 * (static_cast<std::int64_t>(dest_width) - 1));
    const std::vector<ContributorList> lists =
        BuildContributors(source_width, dest_width, xscale, kernel, support,
                          [&](int i) { transform.Report(i, list_max); });
    const bool direct = source.Format() == ImageFormat::Rgb24;
    const int pass_max = Saturate(5 * (static_cast<std::int64_t>(source_height) - 1));
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(dest_width);
    std::vector<std::uint8_t> block(kBlock * row_bytes);
    for (int k0 = 0; k0 < source_height; k0 += kBlock) {
      const int rows = std::min(kBlock, source_height - k0);
      const std::uint8_t* in[kBlock];
      for (int r = 0; r < rows; ++r) in[r] = source.ScanLine(k0 + r);
      for (int i = 0; i < dest_width; ++i) {
        Sums sums[kBlock];
        for (const Tap& tap : lists[static_cast<std::size_t>(i)]) {
          if (tap.weight == 0.0f) continue;
          for (int r = 0; r < rows; ++r) {
            if (direct) {
              sums[r].Add(in[r] + 3 * static_cast<std::size_t>(tap.index), tap.weight);
            } else {
              const ColourRGB colour = source.GetPixelColor(tap.index, k0 + r);
              const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colour),
                                           static_cast<std::uint8_t>(colour >> 8),
                                           static_cast<std::uint8_t>(colour >> 16)};
              sums[r].Add(bgr, tap.weight);
            }
          }
        }
        for (int r = 0; r < rows; ++r) {
          StoreBytes(sums[r], &block[static_cast<std::size_t>(r) * row_bytes + 3 * i]);
        }
      }
      for (int r = 0; r < rows; ++r) {
        const int k = k0 + r;
        transform.Report(Saturate(static_cast<std::int64_t>(k) + source_height), pass_max);
        std::memcpy(work_rows[static_cast<std::size_t>(k)],
                    &block[static_cast<std::size_t>(r) * row_bytes], row_bytes);
      }
    }
  }

  // Columns of the work image into the destination.
  const int list_max = Saturate(5 * (static_cast<std::int64_t>(dest_height) - 1));
  const std::vector<ContributorList> lists =
      BuildContributors(source_height, dest_height, yscale, kernel, support, [&](int i) {
        transform.Report(Saturate(i + 2 * static_cast<std::int64_t>(dest_height)), list_max);
      });
  const bool direct = dest.Format() == ImageFormat::Rgb24;
  std::vector<std::uint8_t*> dest_rows;
  if (direct) dest_rows = RowPointers<TDibGraphic, std::uint8_t>(dest);
  const int column_offset = Saturate(SafeTrunc(1.5L * dest_width));
  const int column_max = Saturate(SafeTrunc(2.5L * (dest_width - 1)));
  const std::size_t column_bytes = 3 * static_cast<std::size_t>(dest_height);
  std::vector<std::uint8_t> block(kBlock * column_bytes);
  for (int k0 = 0; k0 < dest_width; k0 += kBlock) {
    const int columns = std::min(kBlock, dest_width - k0);
    const std::size_t x0 = 3 * static_cast<std::size_t>(k0);
    for (int i = 0; i < dest_height; ++i) {
      Sums sums[kBlock];
      for (const Tap& tap : lists[static_cast<std::size_t>(i)]) {
        if (tap.weight == 0.0f) continue;
        const std::uint8_t* pixel = work_rows[static_cast<std::size_t>(tap.index)] + x0;
        for (int c = 0; c < columns; ++c) sums[c].Add(pixel + 3 * c, tap.weight);
      }
      for (int c = 0; c < columns; ++c) {
        StoreBytes(sums[c], &block[static_cast<std::size_t>(c) * column_bytes + 3 * i]);
      }
    }
    for (int c = 0; c < columns; ++c) {
      const int k = k0 + c;
      transform.Report(Saturate(static_cast<std::int64_t>(k) + column_offset), column_max);
      const std::uint8_t* bgr = &block[static_cast<std::size_t>(c) * column_bytes];
      for (int i = 0; i < dest_height; ++i, bgr += 3) {
        if (direct) {
          std::memcpy(dest_rows[static_cast<std::size_t>(i)] + 3 * static_cast<std::size_t>(k), bgr,
                      3);
        } else {
          dest.SetPixelColor(k, i, MakeColour(bgr[2], bgr[1], bgr[0]));
        }
      }
    }
  }
}

}  // namespace corvelle
