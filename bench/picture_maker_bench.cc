// The files a photo site makes of one 12-megapixel JPEG photograph: a web
// copy of 1600 pixels at quality 85 and crop thumbnails of 120 and 240
// pixels, all from one reduced reading; then each step alone, to tell where
// the time goes (decoding at 4/8, averaging 2000 x 1500 down to 1600 x 1200,
// encoding the web copy, making the thumbnails from it).
//
// The photograph is CORVELLE_BENCH_PHOTO when set (any JPEG; 4000 x 3000
// is the case measured), otherwise a photograph-like picture made once,
// with the texture and noise of a camera's, and kept in the system's
// temporary folder. The path is printed, for bench/site_files_pillow.py.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "codecs/codecs.h"
#include "codecs/jpeg_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "thumbs/making_steps.h"
#include "thumbs/picture_maker.h"
#include "thumbs/resize_transform.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth random values on a grid of `cell` pixels, between -1 and 1,
// interpolated linearly: one octave of a landscape's texture.
class ValueNoise {
 public:
  ValueNoise(int width, int height, int cell, std::mt19937& random)
      : cell_(cell), columns_(width / cell + 2) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    grid_.resize(static_cast<std::size_t>(columns_) * (height / cell + 2));
    for (float& v : grid_) v = value(random);
  }
  float At(int x, int y) const {
    const int gx = x / cell_, gy = y / cell_;
    const float fx = float(x % cell_) / cell_, fy = float(y % cell_) / cell_;
    const auto g = [&](int i, int j) { return grid_[std::size_t(j) * columns_ + i]; };
    const float top = g(gx, gy) + (g(gx + 1, gy) - g(gx, gy)) * fx;
    const float bottom = g(gx, gy + 1) + (g(gx + 1, gy + 1) - g(gx, gy + 1)) * fx;
    return top + (bottom - top) * fy;
  }

 private:
  int cell_;
  int columns_;
  std::vector<float> grid_;
};

// Broad colour fields, texture at three scales and a camera's noise; at
// quality 92 it takes about as many bytes as a camera's photograph.
void MakePhotograph(const std::string& path) {
  std::mt19937 random(2024);
  const ValueNoise broad(kWidth, kHeight, 400, random);
  const ValueNoise middle(kWidth, kHeight, 40, random);
  const ValueNoise fine(kWidth, kHeight, 3, random);
  std::normal_distribution<float> grain(0.0f, 4.0f);
  Image photo;
  photo.NewImage(kWidth, kHeight, ImageFormat::kRgb24, nullptr, 72, 72);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = photo.ScanLine(y);
    for (int x = 0; x < kWidth; ++x) {
      const float light = 120 + 70 * broad.At(x, y) + 30 * middle.At(x, y) + 24 * fine.At(x, y);
      const float tint = 25 * broad.At(kWidth - 1 - x, y);
      const float channels[3] = {light - tint, light + tint / 2, light + tint};  // B, G, R
      for (int c = 0; c < 3; ++c) {
        row[3 * x + c] =
            static_cast<std::uint8_t>(std::clamp(channels[c] + grain(random), 0.0f, 255.0f));
      }
    }
  }
  FileStream stream(path, FileStream::Mode::kCreate);
  JpegCodec({.quality = 92}).Write(photo, stream, {});
}

const std::string& Photograph() {
  static const std::string path = [] {
    if (const char* given = std::getenv("CORVELLE_BENCH_PHOTO")) return std::string(given);
    const std::string made = (fs::temp_directory_path() / "corvelle-bench-photo-12mp.jpg").string();
    if (!fs::exists(made)) MakePhotograph(made);
    std::printf("Photograph: %s (%ju bytes)\n", made.c_str(), std::uintmax_t(fs::file_size(made)));
    return made;
  }();
  return path;
}

// A folder of its own for the files of one benchmark, removed after it.
class OutputFolder {
 public:
  OutputFolder()
      : path_(fs::temp_directory_path() / ("corvelle-bench-" + std::to_string(getpid()))) {
    fs::create_directories(path_);
  }
  ~OutputFolder() { fs::remove_all(path_); }
  std::string operator/(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

PictureRequest SiteRequest(const OutputFolder& out) {
  return {Photograph(),
          WebCopyRequest{out / "web.jpg", 1600, 85},
          {{out / "thumb.jpg", out / "thumb2.jpg", 120, 120, ThumbnailFit::kCrop}}};
}

void BM_SiteFilesOfOnePhotograph(benchmark::State& state) {
  const OutputFolder out;
  const PictureRequest request = SiteRequest(out);
  PictureMaker maker;
  for (auto _ : state) {
    if (!maker.Make(request).made) state.SkipWithError("the photograph could not be read");
  }
}
BENCHMARK(BM_SiteFilesOfOnePhotograph)->Unit(benchmark::kMillisecond);

// The steps alone: the reduced reading the maker asks for (the smallest
// that covers 1600 pixels: 4/8 of a 4000 x 3000 picture)...
void BM_StepDecodeReduced(benchmark::State& state) {
  const std::shared_ptr<const Codec> codec = CodecForFile(Photograph());
  ReadOptions options;
  options.target_size = [](const ReadResult&) { return PictureSize{800, 600}; };
  Image picture;
  for (auto _ : state) codec->ReadPictureFile(Photograph(), picture, options);
  state.counters["width"] = picture.width();
}
BENCHMARK(BM_StepDecodeReduced)->Unit(benchmark::kMillisecond);

// ...the whole picture decoded, for comparison...
void BM_StepDecodeWhole(benchmark::State& state) {
  const std::shared_ptr<const Codec> codec = CodecForFile(Photograph());
  Image picture;
  for (auto _ : state) codec->ReadPictureFile(Photograph(), picture, ReadOptions{});
}
BENCHMARK(BM_StepDecodeWhole)->Unit(benchmark::kMillisecond);

// ...averaging the reduced picture to the web copy's size, encoding the
// web copy, and the two thumbnails from it.
struct ReducedPicture {
  Image picture;
  Image web_copy;
  ReadResult facts;
  ReducedPicture() {
    ReadOptions options;
    options.target_size = [](const ReadResult&) { return PictureSize{800, 600}; };
    facts = CodecForFile(Photograph())->ReadPictureFile(Photograph(), picture, options);
    ResizeTransform resizer;
    resizer.SetSize(1600, 1200);
    resizer.ApplyOnDestReduced(picture, web_copy, facts.size.width, facts.size.height,
                               facts.eighths);
  }
};

void BM_StepScaleWebCopy(benchmark::State& state) {
  const ReducedPicture reduced;
  ResizeTransform resizer;
  resizer.SetSize(1600, 1200);
  Image web_copy;
  for (auto _ : state) {
    resizer.ApplyOnDestReduced(reduced.picture, web_copy, reduced.facts.size.width,
                               reduced.facts.size.height, reduced.facts.eighths);
  }
}
BENCHMARK(BM_StepScaleWebCopy)->Unit(benchmark::kMillisecond);

void BM_StepEncodeWebCopy(benchmark::State& state) {
  const ReducedPicture reduced;
  const JpegCodec writer({.quality = 85});
  for (auto _ : state) {
    MemoryStream stream;
    writer.Write(reduced.web_copy, stream, {});
    benchmark::DoNotOptimize(stream.Size());
  }
}
BENCHMARK(BM_StepEncodeWebCopy)->Unit(benchmark::kMillisecond);

void BM_StepThumbnailsFromWebCopy(benchmark::State& state) {
  const ReducedPicture reduced;
  const PictureSize web_copy{reduced.web_copy.width(), reduced.web_copy.height()};
  const Framing framing = FrameInBox(web_copy, {120, 120}, ThumbnailFit::kCrop, false);
  ResizeTransform resizer;
  Image scaled;
  Image thumbnail;
  const JpegCodec writer;
  for (auto _ : state) {
    for (const Framing& each : {framing, Doubled(framing, web_copy)}) {
      resizer.SetSize(each.scaled->width, each.scaled->height);
      resizer.ApplyOnDest(reduced.web_copy, scaled);
      ComposeInBox(scaled, each.box, each.left, each.top, 0xFFFFFF, scaled.format(), thumbnail);
      MemoryStream stream;
      writer.Write(thumbnail, stream, {});
      benchmark::DoNotOptimize(stream.Size());
    }
  }
}
BENCHMARK(BM_StepThumbnailsFromWebCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  corvelle::ImageLayer image_layer;
  benchmark::Initialize(&argc, argv);
  corvelle::Photograph();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
