#include "codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {

namespace {

constexpr const char* kReadFailure = "Cannot read GIF file: ";
constexpr std::uint8_t kTrailer = 0x3B;

// One giflib decoder over a stream, closed on every path. giflib reports
// failures by return codes; what the stream throws is kept here and thrown
// once giflib has returned.
class GifDecoder {
 public:
  explicit GifDecoder(Stream& stream) : stream_(&stream) {
    int error = D_GIF_SUCCEEDED;
    gif_ = DGifOpen(this, ReadInput, &error);
    if (gif_ == nullptr) Fail(error);
  }
  ~GifDecoder() {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
  }
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;

  GifFileType& gif() { return *gif_; }

  // Throws the failure of the giflib call that returned GIF_ERROR.
  void Check(int result) {
    if (result == GIF_ERROR) Fail(gif_->Error);
  }

  [[noreturn]] void Fail(int error) const {
    if (pending_) std::rethrow_exception(pending_);
    if (ended_) throw GifError(std::string(kReadFailure) + "the data ends early");
    const char* text = GifErrorString(error);
    throw GifError(kReadFailure + std::string(text != nullptr ? text : "unknown error"));
  }

 private:
  static int ReadInput(GifFileType* gif, GifByteType* buffer, int count) {
    GifDecoder& decoder = *static_cast<GifDecoder*>(gif->UserData);
    if (count <= 0) return 0;
    std::size_t got = 0;
    try {
      while (got < static_cast<std::size_t>(count)) {
        const std::size_t read =
            decoder.stream_->Read(buffer + got, static_cast<std::size_t>(count) - got);
        if (read == 0) break;
        got += read;
      }
    } catch (...) {
      decoder.pending_ = std::current_exception();
      return 0;
    }
    if (got < static_cast<std::size_t>(count)) decoder.ended_ = true;
    return static_cast<int>(got);
  }

  Stream* stream_;
  GifFileType* gif_ = nullptr;
  std::exception_ptr pending_;
  bool ended_ = false;
};

// What the records before the first frame's pixels tell, and how the frame
// lands on the screen.
struct GifHeader {
  int width = 0;  // of the screen, or of the frame's extent when the screen says 0
  int height = 0;
  // The frame, as its descriptor places it (it may reach past the screen).
  int left = 0;
  int top = 0;
  int frame_width = 0;
  int frame_height = 0;
  bool interlaced = false;
  // The frame's colour table (its own or the global one), 0x00RRGGBB.
  std::vector<ColourRGB> colours;
  int transparent_index = -1;  // none below 0
  bool covers_screen = false;
  // Palette8, or Rgb24 when no entry is free for the background.
  ImageFormat format = ImageFormat::kPalette8;
  // The palette index that the background takes in a Palette8 image; -1
  // when the image needs none.
  int background_index = -1;
};

// Reads the screen descriptor and the records up to the first frame's
// descriptor, which the decoder then stands after. Fails with
// PictureTooLargeError for a screen or frame above `max_pixels`, GifError,
// or what the stream throws.
GifHeader ReadGifHeader(GifDecoder& decoder, std::int64_t max_pixels) {
  GifFileType& gif = decoder.gif();
  GifHeader header;
  header.width = gif.SWidth;
  header.height = gif.SHeight;
  CheckPixelLimit(header.width, header.height, max_pixels);
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    decoder.Check(DGifGetRecordType(&gif, &type));
    if (type == TERMINATE_RECORD_TYPE) throw GifError(std::string(kReadFailure) + "the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      decoder.Check(DGifGetExtension(&gif, &code, &block));
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          header.transparent_index = control.TransparentColor;
      }
      while (block != nullptr) decoder.Check(DGifGetExtensionNext(&gif, &block));
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  decoder.Check(DGifGetImageDesc(&gif));
  const GifImageDesc& frame = gif.Image;
  header.left = frame.Left;
  header.top = frame.Top;
  header.frame_width = frame.Width;
  header.frame_height = frame.Height;
  header.interlaced = frame.Interlace;
  CheckPixelLimit(frame.Width, frame.Height, max_pixels);
  if (header.width <= 0 || header.height <= 0) {
    // A screen of no size: the frame's extent stands for it.
    header.width = frame.Left + frame.Width;
    header.height = frame.Top + frame.Height;
    CheckPixelLimit(header.width, header.height, max_pixels);
  }
  if (header.width <= 0 || header.height <= 0 || frame.Width <= 0 || frame.Height <= 0)
    throw GifError(std::string(kReadFailure) + "the picture has no size");

  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif.SColorMap;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0)
    throw GifError(std::string(kReadFailure) + "no colour table");
  const int count = std::min(map->ColorCount, 256);
  for (int i = 0; i < count; ++i) {
    const GifColorType& colour = map->Colors[i];
    header.colours.push_back(MakeColour(colour.Red, colour.Green, colour.Blue));
  }
  if (header.transparent_index > 255) header.transparent_index = -1;
  header.covers_screen = header.left <= 0 && header.top <= 0 &&
                         std::int64_t{header.left} + header.frame_width >= header.width &&
                         std::int64_t{header.top} + header.frame_height >= header.height;
  if (header.transparent_index >= 0) {
    header.background_index = header.transparent_index;
  } else if (!header.covers_screen) {
    if (count < 256) {
      header.background_index = count;
    } else {
      header.format = ImageFormat::kRgb24;
    }
  }
  return header;
}

// The rows of an interlaced frame come in four passes: every 8th from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1. The frame row of
// the `index`th row read.
int InterlacedRow(int index, int height) {
  static constexpr int kStart[4] = {0, 4, 2, 1};
  static constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) return kStart[pass] + index * kStep[pass];
    index -= rows;
  }
  return height;  // not reached for index < height
}

}  // namespace

void RegisterGifCodec() { RegisterCodec("GIF", "GIF file", std::make_shared<GifCodec>()); }

bool GifCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t signature[6];
  const std::size_t count = stream.Read(signature, sizeof signature);
  stream.SetPosition(start);
  return count == sizeof signature &&
         (std::memcmp(signature, "GIF87a", 6) == 0 || std::memcmp(signature, "GIF89a", 6) == 0);
}

void GifCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult GifCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                 const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  ReadResult facts;
  {
    GifDecoder decoder(stream);
    const GifHeader header = ReadGifHeader(decoder, options.max_pixels);
    facts.size = {header.width, header.height};
    facts.format = header.format;
    const bool indexed = header.format == ImageFormat::kPalette8;

    Palette palette;
    if (indexed) {
      int count = static_cast<int>(header.colours.size());
      if (header.background_index >= count) count = header.background_index + 1;
      palette.count = static_cast<std::uint16_t>(count);
      for (std::size_t i = 0; i < header.colours.size(); ++i) {
        const ColourRGB colour = header.colours[i];
        palette.entries[i] = {static_cast<std::uint8_t>(colour >> 16),
                              static_cast<std::uint8_t>(colour >> 8),
                              static_cast<std::uint8_t>(colour), 0};
      }
      if (header.background_index >= 0) {
        const ColourRGB colour = options.background;
        palette.entries[static_cast<std::size_t>(header.background_index)] = {
            static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour), 0};
      }
    }
    image.NewImage(header.width, header.height, header.format, indexed ? &palette : nullptr, 0, 0,
                   Image::Contents::kUnspecified);

    const std::size_t row_bytes = static_cast<std::size_t>(image.row_bytes());
    GifFileType& gif = decoder.gif();
    if (indexed && header.left == 0 && header.top == 0 && header.frame_width == header.width &&
        header.frame_height == header.height) {
      // The frame is the screen: its rows are decoded straight into the
      // image's, where a transparent pixel keeps the index that the
      // background took.
      for (int i = 0; i < header.height; ++i) {
        last_percent = ReportProgress(&image, i, 0, header.height - 1, last_percent, progress);
        const int y = header.interlaced ? InterlacedRow(i, header.height) : i;
        std::uint8_t* row = image.ScanLine(y);
        decoder.Check(DGifGetLine(&gif, row, header.width));
        std::memset(row + header.width, 0, row_bytes - static_cast<std::size_t>(header.width));
        if (header.transparent_index >= 0 && !facts.transparent)
          facts.transparent = std::memchr(row, header.transparent_index, header.width) != nullptr;
      }
    } else {
      // The screen first: the background wherever the frame does not paint.
      const std::uint8_t background[3] = {static_cast<std::uint8_t>(options.background),
                                          static_cast<std::uint8_t>(options.background >> 8),
                                          static_cast<std::uint8_t>(options.background >> 16)};
      for (int y = 0; y < header.height; ++y) {
        std::uint8_t* row = image.ScanLine(y);
        std::memset(row, 0, row_bytes);
        if (indexed) {
          if (header.background_index > 0)
            std::memset(row, header.background_index, static_cast<std::size_t>(header.width));
        } else {
          for (int x = 0; x < header.width; ++x) std::memcpy(row + 3 * x, background, 3);
        }
      }
      facts.transparent = !header.covers_screen;

      // Then the frame, row by row in the order stored, clipped to the screen.
      std::vector<GifPixelType> line(static_cast<std::size_t>(header.frame_width));
      const int first_x = std::max(header.left, 0);
      const int end_x = static_cast<int>(
          std::min<std::int64_t>(std::int64_t{header.left} + header.frame_width, header.width));
      const std::size_t colour_count = header.colours.size();
      for (int i = 0; i < header.frame_height; ++i) {
        last_percent =
            ReportProgress(&image, i, 0, header.frame_height - 1, last_percent, progress);
        decoder.Check(DGifGetLine(&gif, line.data(), header.frame_width));
        const int frame_y = header.interlaced ? InterlacedRow(i, header.frame_height) : i;
        const std::int64_t y = std::int64_t{header.top} + frame_y;
        if (y >= header.height) continue;
        std::uint8_t* row = image.ScanLine(static_cast<int>(y));
        for (int x = first_x; x < end_x; ++x) {
          const GifPixelType index = line[static_cast<std::size_t>(x - header.left)];
          if (index == header.transparent_index) {
            facts.transparent = true;
            continue;  // the background stays
          }
          if (indexed) {
            row[x] = index;
          } else {
            // A pixel past the colour table is black.
            const ColourRGB colour = index < colour_count ? header.colours[index] : 0;
            row[3 * x] = static_cast<std::uint8_t>(colour);
            row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
          }
        }
      }
    }
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

std::optional<ImageHeader> GifCodec::ReadHeader(Stream& stream) const {
  const std::int64_t start = stream.Position();
  GifHeader gif;
  try {
    GifDecoder decoder(stream);
    gif = ReadGifHeader(decoder, std::numeric_limits<std::int64_t>::max());
  } catch (const GifError&) {
    return std::nullopt;
  }
  ImageHeader header;
  header.width = gif.width;
  header.height = gif.height;
  header.format = gif.format;
  // The first frame's transparent colour, or a screen that it leaves
  // uncovered: both show the background.
  header.transparent = gif.transparent_index >= 0 || !gif.covers_screen;
  const std::int64_t end = stream.Size();
  if (end > start) {
    std::uint8_t last = 0;
    stream.SetPosition(end - 1);
    header.complete = stream.Read(&last, 1) == 1 && last == kTrailer;
  }
  return header;
}

void GifCodec::Write(const Image&, Stream&, const ProgressEvent&) const {
  throw GifError("Writing GIF files is not supported");
}

}  // namespace corvelle
