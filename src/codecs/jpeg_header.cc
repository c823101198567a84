#include "codecs/jpeg_header.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/jpeg_codec.h"

namespace corvelle {

namespace {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kStuffedZero = 0x00;

// Reads a stream forward through a buffer, skipping long stretches by
// seeking.
class ForwardReader {
 public:
  explicit ForwardReader(Stream& stream) : stream_(stream), offset_(stream.Position()) {}

  bool Byte(std::uint8_t& byte) {
    if (position_ == filled_ && !Refill()) return false;
    byte = buffer_[position_++];
    return true;
  }

  bool Word(std::uint16_t& word) {
    std::uint8_t high, low;
    if (!Byte(high) || !Byte(low)) return false;
    word = static_cast<std::uint16_t>(high << 8 | low);
    return true;
  }

  void Skip(std::size_t count) {
    const std::size_t buffered = filled_ - position_;
    if (count <= buffered) {
      position_ += count;
      return;
    }
    offset_ += static_cast<std::int64_t>(count - buffered);
    position_ = filled_ = 0;
  }

 private:
  bool Refill() {
    stream_.SetPosition(offset_);
    filled_ = stream_.Read(buffer_.data(), buffer_.size());
    offset_ += static_cast<std::int64_t>(filled_);
    position_ = 0;
    return filled_ > 0;
  }

  Stream& stream_;
  std::int64_t offset_;  // of the byte after the buffered ones
  std::array<std::uint8_t, 4096> buffer_;
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
};

// The frame types that libjpeg decodes: baseline, extended sequential and
// progressive, with Huffman or arithmetic coding.
bool IsReadFrame(std::uint8_t marker) {
  return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// Every other start-of-frame marker (lossless, hierarchical).
bool IsOtherFrame(std::uint8_t marker) {
  return marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
         marker != 0xCC && !IsReadFrame(marker);
}

// Markers without a length: restart markers and TEM.
bool IsStandalone(std::uint8_t marker) {
  return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

bool EndsWithEndOfImage(Stream& stream, std::int64_t start) {
  const std::int64_t size = stream.Size();
  if (size - start < 4) return false;
  std::uint8_t last[2];
  stream.SetPosition(size - 2);
  return stream.Read(last, 2) == 2 && last[0] == kMarkerStart && last[1] == kEndOfImage;
}

}  // namespace

std::optional<ImageHeader> ReadJpegHeader(Stream& stream) {
  const std::int64_t start = stream.Position();
  ForwardReader in(stream);
  std::uint8_t first, second;
  if (!in.Byte(first) || !in.Byte(second) || first != kMarkerStart || second != kStartOfImage)
    return std::nullopt;
  while (true) {
    // Like libjpeg, pass over stray bytes before a marker and the fill bytes
    // within it.
    std::uint8_t byte = 0;
    do {
      if (!in.Byte(byte)) return std::nullopt;
    } while (byte != kMarkerStart);
    std::uint8_t marker = kMarkerStart;
    while (marker == kMarkerStart)
      if (!in.Byte(marker)) return std::nullopt;
    // 0xFF 0x00 is a stuffed data byte, no marker: libjpeg passes over it.
    if (marker == kStuffedZero || IsStandalone(marker)) continue;
    if (marker == kStartOfImage || marker == kEndOfImage || marker == kStartOfScan ||
        IsOtherFrame(marker))
      return std::nullopt;
    std::uint16_t length;
    if (!in.Word(length) || length < 2) return std::nullopt;
    if (!IsReadFrame(marker)) {
      in.Skip(length - 2u);
      continue;
    }
    std::uint8_t precision, components;
    std::uint16_t height, width;
    if (length < 8 || !in.Byte(precision) || !in.Word(height) || !in.Word(width) ||
        !in.Byte(components))
      return std::nullopt;
    if (precision != 8 || height == 0 || width == 0 || (components != 1 && components != 3))
      return std::nullopt;
    ImageHeader header;
    header.width = width;
    header.height = height;
    header.format = components == 1 ? ImageFormat::kGray8 : ImageFormat::kRgb24;
    header.complete = EndsWithEndOfImage(stream, start);
    return header;
  }
}

std::optional<ImageHeader> JpegCodec::ReadHeader(Stream& stream) const {
  return ReadJpegHeader(stream);
}

}  // namespace corvelle
