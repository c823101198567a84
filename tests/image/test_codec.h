// A stand-in codec for the image tests.
#pragma once

#include <optional>
#include <string>

#include "image/codec.h"
#include "image/errors.h"
#include "image/stream.h"

namespace corvelle {

// A stream holds images as one byte each (after a 'T' signature); image i
// is a 1 x 1 Gray8 picture of that byte, shown for ten times its value in
// milliseconds.
class TestCodec : public Codec {
 public:
  std::string Name() const override { return "TTestGraphic"; }
  bool CanRead(Stream& stream) const override {
    std::int64_t start = stream.Position();
    char c = 0;
    bool ok = stream.Read(&c, 1) == 1 && c == 'T';
    stream.SetPosition(start);
    return ok;
  }
  int ImageCount(Stream& stream) const override {
    return static_cast<int>(stream.Size() - stream.Position()) - 1;
  }
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override {
    ReadFrame(stream, 1, image, progress);
  }
  std::optional<std::uint32_t> ReadFrame(Stream& stream, int index, Image& image,
                                         const ProgressEvent&) const override {
    char header = 0;
    stream.ReadBuffer(&header, 1);
    if (header != 'T') throw ImageError("Not a test picture");
    stream.SetPosition(stream.Position() + index - 1);
    std::uint8_t value = 0;
    stream.ReadBuffer(&value, 1);
    image.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
    image.SetPixelIndex(0, 0, value);
    return 10u * value;
  }
  void Write(const Image& image, Stream& stream, const ProgressEvent&) const override {
    stream.WriteBuffer("T", 1);
    std::uint8_t value = image.GetPixelIndex(0, 0);
    stream.WriteBuffer(&value, 1);
  }
};

}  // namespace corvelle
