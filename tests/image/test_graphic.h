// A stand-in codec class for the image tests.
#pragma once

#include <memory>
#include <string>

#include "image/dib_graphic.h"
#include "image/stream.h"

namespace corvelle {

// A stand-in codec: a stream holds images as one byte each (after a 'T'
// signature); image i is a 1 x 1 Gray8 picture of that byte, shown for ten
// times its value in milliseconds.
class TTestGraphic : public Image {
 public:
  std::string ClassName() const override { return "TTestGraphic"; }
  bool CanLoadFromStream(Stream& stream) const override {
    std::int64_t start = stream.Position();
    char c = 0;
    bool ok = stream.Read(&c, 1) == 1 && c == 'T';
    stream.SetPosition(start);
    return ok;
  }
  int GetImageCount(Stream& stream) const override {
    return static_cast<int>(stream.Size() - stream.Position()) - 1;
  }
  void LoadImageFromStream(Stream& stream, int index) override {
    char header = 0;
    stream.ReadBuffer(&header, 1);
    if (header != 'T') throw ImageError("Not a test picture");
    stream.SetPosition(stream.Position() + index - 1);
    std::uint8_t value = 0;
    stream.ReadBuffer(&value, 1);
    NewImage(1, 1, ImageFormat::Gray8, nullptr, 0, 0);
    SetPixelIndex(0, 0, value);
    SetAnimationInterval(10u * value);
  }
  void SaveToStream(Stream& stream) const override {
    stream.WriteBuffer("T", 1);
    std::uint8_t value = GetPixelIndex(0, 0);
    stream.WriteBuffer(&value, 1);
  }

 protected:
  std::unique_ptr<Image> CreateSameClass() const override {
    return std::make_unique<TTestGraphic>();
  }
};

}  // namespace corvelle
