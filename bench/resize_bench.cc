// Speed of the resize transform on 24-bit pictures: the averaging stretch
// that makes every album thumbnail, the nearest-pixel stretch and the six
// filtered kernels, each from a camera-sized picture down to thumbnail size
// and for a moderate enlargement. "MP/s" counts source megapixels per second.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "codecs/codecs.h"
#include "image/draw.h"
#include "image/image.h"
#include "thumbs/resize_transform.h"

namespace corvelle {
namespace {

struct Resize {
  int source_width;
  int source_height;
  int width;
  int height;
};

const Resize kResizes[] = {
    {3000, 2000, 160, 107},  // camera picture to thumbnail
    {400, 300, 600, 450},    // moderate enlargement
};

struct Mode {
  const char* name;
  bool filtered;
  ResizeFilter filter;
};

const Mode kModes[] = {
    {"halftone", false, ResizeFilter::kTriangle}, {"triangle", true, ResizeFilter::kTriangle},
    {"hermite", true, ResizeFilter::kHermite},    {"bell", true, ResizeFilter::kBell},
    {"bspline", true, ResizeFilter::kBSpline},    {"lanczos3", true, ResizeFilter::kLanczos3},
    {"mitchell", true, ResizeFilter::kMitchell},
};

// Noise, so that no pass can profit from flat areas.
void FillNoise(Image& image) {
  std::mt19937 random(1);
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < 3 * image.width(); ++x) row[x] = static_cast<std::uint8_t>(random());
  }
}

void SetRate(benchmark::State& state, const Resize& resize) {
  const double megapixels = double(resize.source_width) * resize.source_height / 1e6;
  state.counters["MP/s"] =
      benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BenchTransform(benchmark::State& state, Mode mode, Resize resize) {
  Image source;
  source.NewImage(resize.source_width, resize.source_height, ImageFormat::kRgb24, nullptr, 96, 96);
  FillNoise(source);
  ResizeTransform transform;
  transform.set_filtered(mode.filtered);
  transform.set_filter(mode.filter);
  transform.SetSize(resize.width, resize.height);
  Image dest;
  for (auto _ : state) {
    transform.ApplyOnDest(source, dest);
    benchmark::DoNotOptimize(dest.Bits());
  }
  SetRate(state, resize);
}

// The nearest-pixel stretch, which the transform uses for small 24-bit and
// for all palette pictures, measured on the same 24-bit sizes.
void BenchNearest(benchmark::State& state, Resize resize) {
  Image source;
  source.NewImage(resize.source_width, resize.source_height, ImageFormat::kRgb24, nullptr, 96, 96);
  FillNoise(source);
  Image dest;
  dest.NewImage(resize.width, resize.height, ImageFormat::kRgb24, nullptr, 96, 96);
  for (auto _ : state) {
    StretchNearest(source, dest, Rect{0, 0, resize.width, resize.height});
    benchmark::DoNotOptimize(dest.Bits());
  }
  SetRate(state, resize);
}

std::string Label(const char* mode, const Resize& resize) {
  return std::string(mode) + "/" + std::to_string(resize.source_width) + "x" +
         std::to_string(resize.source_height) + "->" + std::to_string(resize.width) + "x" +
         std::to_string(resize.height);
}

void RegisterAll() {
  for (const Resize& resize : kResizes) {
    for (const Mode& mode : kModes) {
      benchmark::RegisterBenchmark(Label(mode.name, resize).c_str(), BenchTransform, mode, resize)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
    }
    benchmark::RegisterBenchmark(Label("nearest", resize).c_str(), BenchNearest, resize)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
  }
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  corvelle::ImageLayer image_layer;
  corvelle::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
