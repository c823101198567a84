// The image layer's hot paths: the same-size draw that every thumbnail
// makes, a stretched draw, Fill and per-pixel colour access.
#include <benchmark/benchmark.h>

#include "image/draw.h"
#include "image/image.h"
#include "image/registry.h"

namespace corvelle {
namespace {

// Fills every byte of the image, palette indices included, with a fixed-seed linear congruential
// sequence, so each run and format draws the same noise; bits 16 to 23 are taken because the low
// bits of such a generator repeat quickly.
void Noise(Image& image) {
  std::uint32_t state = 12345;
  for (int y = 0; y < image.height(); ++y) {
    std::uint8_t* row = image.ScanLine(y);
    for (int i = 0; i < image.row_bytes(); ++i) {
      state = state * 1103515245u + 12345u;
      row[i] = static_cast<std::uint8_t>(state >> 16);
    }
  }
}

void BM_DrawSameSize(benchmark::State& state) {
  auto format = static_cast<ImageFormat>(state.range(0));
  Image source, target;
  // A 150 x 113 source drawn at (5, 23) ends at 155 x 136, inside the 160 x 160 target, so no
  // clipping is measured.
  source.NewImage(150, 113, format, nullptr, 0, 0);
  Noise(source);
  target.NewImage(160, 160, format, nullptr, 0, 0);
  for (auto _ : state) {
    // The Canvas is built inside the loop, so its construction is timed with each draw.
    Canvas(target).Draw(5, 23, source);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_DrawSameSize)->Arg(int(ImageFormat::kRgb24))->Arg(int(ImageFormat::kPalette8))
    ->Arg(int(ImageFormat::kPalette4));

void BM_DrawStretchConvert(benchmark::State& state) {
  Image source, target;
  source.NewImage(640, 480, ImageFormat::kRgb24, nullptr, 0, 0);
  Noise(source);
  target.NewImage(160, 120, ImageFormat::kPalette8, nullptr, 0, 0);
  for (auto _ : state) {
    // Shrinks by four in each direction and converts 24-bit colour to a palette in the same call.
    StretchNearest(source, target, Rect{0, 0, 160, 120});
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_DrawStretchConvert);

void BM_Fill(benchmark::State& state) {
  Image image;
  image.NewImage(1600, 1200, ImageFormat::kRgb24, nullptr, 0, 0);
  for (auto _ : state) {
    image.Fill(0xFFFFFF);
    benchmark::DoNotOptimize(image.Bits());
  }
}
BENCHMARK(BM_Fill);

void BM_PixelColourRoundTrip(benchmark::State& state) {
  auto format = static_cast<ImageFormat>(state.range(0));
  Image image;
  image.NewImage(256, 256, format, nullptr, 0, 0);
  Noise(image);
  for (auto _ : state) {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) image.SetPixelColour(255 - x, y, image.GetPixelColour(x, y));
    benchmark::DoNotOptimize(image.Bits());
  }
  // One item is one pixel read and written.
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_PixelColourRoundTrip)->Arg(int(ImageFormat::kRgb24))->Arg(int(ImageFormat::kPalette8));

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  // The image layer is set up before any benchmark runs and finalized only after all have
  // finished.
  corvelle::InitializeImageLayer();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  corvelle::FinalizeImageLayer();
  return 0;
}
