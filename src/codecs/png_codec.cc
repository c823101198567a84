#include "codecs/png_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include <png.h>

#include "codecs/alpha_compose.h"
#include "codecs/reduced_rows.h"
#include "image/byte_reader.h"
#include "image/registry.h"
#include "image/resolution.h"
#include "image/stream.h"

namespace corvelle {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kIendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// One libpng read or write structure with its info structure, destroyed on
// every path.
//
// libpng is C: a C++ exception must never unwind through its frames. Its
// fatal errors therefore leave it by longjmp to the landing point that Run
// sets, and Run throws only after the jump, outside every libpng frame. The
// stream callbacks catch what the stream throws and keep it in `pending`,
// then leave libpng as a fatal error does; the stream's own exception then
// reaches the caller unchanged.
class PngSession {
 public:
  enum class Kind { kRead, kWrite };

  PngSession(Kind kind, Stream& stream, const char* failure_prefix)
      : kind_(kind), stream_(&stream), failure_prefix_(failure_prefix) {
    png_ = kind == Kind::kRead
               ? png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning)
               : png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ == nullptr) throw PngError(std::string(failure_prefix) + "out of memory");
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      Destroy();
      throw PngError(std::string(failure_prefix) + "out of memory");
    }
    if (kind == Kind::kRead) {
      png_set_read_fn(png_, this, ReadData);
    } else {
      png_set_write_fn(png_, this, WriteData, nullptr);
    }
  }
  ~PngSession() { Destroy(); }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

  // Runs `call`, which calls into libpng, and throws once libpng has been
  // left when it failed. `call` may hold nothing that needs a destructor:
  // the jump skips them.
  template <typename Call>
  void Run(const Call& call) {
    if (!RunWithLandingPoint(call)) ThrowFailure();
  }

  // Run without the exception: false when libpng failed or the stream threw.
  template <typename Call>
  bool TryRun(const Call& call) {
    return RunWithLandingPoint(call);
  }

  [[noreturn]] void ThrowFailure() const {
    if (pending_) std::rethrow_exception(pending_);
    throw PngError(failure_prefix_ + message_);
  }

 private:
  template <typename Call>
  bool RunWithLandingPoint(const Call& call) {
    if (setjmp(jump_) != 0) return false;
    call();
    return true;
  }

  void Destroy() {
    if (png_ == nullptr) return;
    if (kind_ == Kind::kRead) {
      png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
    } else {
      png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    }
    png_ = nullptr;
    info_ = nullptr;
  }

  static PngSession& Of(png_structp png) {
    return *static_cast<PngSession*>(png_get_error_ptr(png));
  }

  // Keeps libpng's text and leaves libpng; never returns.
  [[noreturn]] static void OnError(png_structp png, png_const_charp message) {
    PngSession& session = Of(png);
    std::strncpy(session.message_, message != nullptr ? message : "", sizeof session.message_ - 1);
    session.message_[sizeof session.message_ - 1] = '\0';
    std::longjmp(session.jump_, 1);
  }

  // Warnings (a damaged ancillary chunk, which libpng then passes over)
  // never stop a read.
  static void OnWarning(png_structp, png_const_charp) {}

  // The bytes that the read asks for, all of them; ends the read as a
  // failure when the data ends first or the stream throws.
  static void ReadData(png_structp png, png_bytep data, std::size_t length) {
    PngSession& session = *static_cast<PngSession*>(png_get_io_ptr(png));
    std::size_t got = 0;
    try {
      while (got < length) {
        const std::size_t read = session.stream_->Read(data + got, length - got);
        if (read == 0) break;
        got += read;
      }
    } catch (...) {
      session.pending_ = std::current_exception();
    }
    // Outside the handler: png_error leaves this frame by longjmp.
    if (got < length) png_error(png, "the data ends early");
  }

  static void WriteData(png_structp png, png_bytep data, std::size_t length) {
    PngSession& session = *static_cast<PngSession*>(png_get_io_ptr(png));
    try {
      session.stream_->WriteBuffer(data, length);
      return;
    } catch (...) {
      session.pending_ = std::current_exception();
    }
    png_error(png, "stream write error");
  }

  Kind kind_;
  Stream* stream_;
  std::string failure_prefix_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::jmp_buf jump_;
  char message_[200] = {};
  std::exception_ptr pending_;
};

constexpr const char* kReadFailure = "Cannot read PNG file: ";
constexpr const char* kWriteFailure = "Cannot write PNG file: ";

// How the rows that libpng delivers become the image's.
enum class RowLayout {
  kAsStored,  // the image's own layout: 1, 4 or 8 bits per index, or blue, green, red
  kGray2,     // one 2-bit gray value per byte, into Gray4 nibbles
  kIndex2,    // one 2-bit palette index per byte, into Palette4 nibbles
  kBgra,      // blue, green, red, alpha, composed onto the background
};

// What the chunks before the image data say, and how reading turns the
// pixels into the image.
struct PngHeader {
  int width = 0;
  int height = 0;
  ImageFormat format = ImageFormat::kRgb24;
  RowLayout layout = RowLayout::kAsStored;
  int bit_depth = 0;
  int colour_type = 0;
};

// The pixel limit, from the IHDR chunk that follows the signature, before
// libpng reads any other chunk (one may be large). Data that does not begin
// so is left to libpng to refuse.
void CheckDeclaredSize(Stream& stream, std::int64_t max_pixels) {
  const std::int64_t start = stream.Position();
  std::uint8_t head[24];
  std::size_t got = 0;
  while (got < sizeof head) {
    const std::size_t read = stream.Read(head + got, sizeof head - got);
    if (read == 0) break;
    got += read;
  }
  stream.SetPosition(start);
  if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 ||
      std::memcmp(head + 12, "IHDR", 4) != 0)
    return;
  const std::uint32_t width = LoadBe32(head + 16);
  const std::uint32_t height = LoadBe32(head + 20);
  // libpng refuses sides above 2^31 - 1 itself.
  if (width <= PNG_UINT_31_MAX && height <= PNG_UINT_31_MAX)
    CheckPixelLimit(width, height, max_pixels);
}

// Whether the palette's transparency entries make any entry less than opaque.
bool PaletteHasTransparency(png_structp png, png_infop info) {
  png_bytep alpha = nullptr;
  int count = 0;
  png_color_16p colour = nullptr;
  if (png_get_tRNS(png, info, &alpha, &count, &colour) == 0 || alpha == nullptr) return false;
  for (int i = 0; i < count; ++i)
    if (alpha[i] != 255) return true;
  return false;
}

// Reads the chunks up to the image data with libpng (which the session then
// stands before) and tells what reading will make of them. Fails with
// PictureTooLargeError from the IHDR chunk, PngError, or what the stream
// throws.
PngHeader ReadPngHeader(PngSession& session, Stream& stream, std::int64_t max_pixels) {
  CheckDeclaredSize(stream, max_pixels);
  png_structp png = session.png();
  png_infop info = session.info();
  // The pixel limit decides the size, not libpng's default of a million
  // pixels a side.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  session.Run([&] { png_read_info(png, info); });

  PngHeader header;
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  CheckPixelLimit(width, height, max_pixels);
  // The image model keeps sides in an int.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    throw PngError(std::string(kReadFailure) + "image too large");
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.bit_depth = png_get_bit_depth(png, info);
  header.colour_type = png_get_color_type(png, info);
  const bool key = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const int depth = header.bit_depth;
  switch (header.colour_type) {
    case PNG_COLOR_TYPE_GRAY:
      if (key) {
        header.layout = RowLayout::kBgra;
      } else if (depth == 1) {
        header.format = ImageFormat::kMono1;
      } else if (depth <= 4) {
        header.format = ImageFormat::kGray4;
        if (depth == 2) header.layout = RowLayout::kGray2;
      } else {
        header.format = ImageFormat::kGray8;
      }
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (PaletteHasTransparency(png, info)) {
        header.layout = RowLayout::kBgra;
      } else if (depth == 1) {
        header.format = ImageFormat::kMono1;
      } else if (depth <= 4) {
        header.format = ImageFormat::kPalette4;
        if (depth == 2) header.layout = RowLayout::kIndex2;
      } else {
        header.format = ImageFormat::kPalette8;
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      if (key) header.layout = RowLayout::kBgra;
      break;
    default:  // gray with alpha, RGB with alpha
      header.layout = RowLayout::kBgra;
      break;
  }
  return header;
}

// Asks libpng for rows in the header's layout; returns the number of passes.
int SetUpTransforms(PngSession& session, const PngHeader& header) {
  png_structp png = session.png();
  png_infop info = session.info();
  int passes = 1;
  session.Run([&] {
    if (header.bit_depth == 16) png_set_scale_16(png);
    if (header.layout == RowLayout::kBgra) {
      // Palette to colour, transparency chunk to alpha, gray below 8 bits
      // to 8, then gray to colour and an opaque alpha where none is left.
      png_set_expand(png);
      png_set_gray_to_rgb(png);
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (header.layout == RowLayout::kGray2 || header.layout == RowLayout::kIndex2)
      png_set_packing(png);
    png_set_bgr(png);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
  });
  return passes;
}

// The image's palette for a palette or 1-bit gray PNG (the format's default
// for other gray ones, null for colour).
bool MakePalette(PngSession& session, const PngHeader& header, Palette& palette) {
  if (header.format == ImageFormat::kRgb24) return false;
  if (header.colour_type == PNG_COLOR_TYPE_GRAY) {
    if (header.format != ImageFormat::kMono1) return false;
    palette.count = 2;
    palette.entries[1] = {255, 255, 255, 0};
    return true;
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(session.png(), session.info(), &colours, &count);
  const int most = 1 << BitsPerPixel(header.format);
  palette.count = static_cast<std::uint16_t>(std::clamp(count, 0, most));
  for (int i = 0; i < palette.count; ++i)
    palette.entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
  return true;
}

std::uint16_t ToDpi(png_uint_32 pixels_per_metre) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(
      PixelsPerMetreToDpi(std::min<std::int64_t>(pixels_per_metre, 0x7FFFFFFF)), 0, 0xFFFF));
}

// Turns one row that libpng delivered in a converting layout into the
// image's row `target`; true when it held a transparent pixel.
bool ConvertRow(const PngHeader& header, const std::uint8_t* source, ColourRGB background,
                std::uint8_t* target) {
  switch (header.layout) {
    case RowLayout::kBgra:
      return ComposeBgraRow(source, header.width, background, target);
    case RowLayout::kGray2:
    case RowLayout::kIndex2: {
      // Gray4's ramp has 16 steps: gray level v of 4 is step 5v.
      const int scale = header.layout == RowLayout::kGray2 ? 5 : 1;
      for (int x = 0; x < header.width; ++x) {
        const auto value = static_cast<std::uint8_t>((source[x] & 3) * scale);
        if (x % 2 == 0) {
          target[x / 2] = static_cast<std::uint8_t>(value << 4);
        } else {
          target[x / 2] |= value;
        }
      }
      return false;
    }
    case RowLayout::kAsStored:
      break;
  }
  return false;
}

}  // namespace

void RegisterPngCodec() { RegisterCodec("PNG", "PNG file", std::make_shared<PngCodec>()); }

bool PngCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t signature[8];
  const std::size_t count = stream.Read(signature, sizeof signature);
  stream.SetPosition(start);
  return count == sizeof signature && std::memcmp(signature, kSignature, 8) == 0;
}

void PngCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult PngCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                 const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  ReadResult facts;
  {
    PngSession session(PngSession::Kind::kRead, stream, kReadFailure);
    const PngHeader header = ReadPngHeader(session, stream, options.max_pixels);
    png_structp png = session.png();
    png_infop info = session.info();
    facts.size = {header.width, header.height};
    facts.format = header.format;

    const int passes = SetUpTransforms(session, header);
    const std::size_t row_bytes = png_get_rowbytes(png, info);

    Palette palette;
    const bool has_palette = MakePalette(session, header, palette);
    png_uint_32 x_ppm = 0;
    png_uint_32 y_ppm = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    png_get_pHYs(png, info, &x_ppm, &y_ppm, &unit);
    const bool metres = unit == PNG_RESOLUTION_METER;

    const std::uint16_t x_dpi = metres ? ToDpi(x_ppm) : 0;
    const std::uint16_t y_dpi = metres ? ToDpi(y_ppm) : 0;
    const int height = header.height;
    // A colour picture that the caller shrinks is reduced by whole blocks as
    // its rows come: the whole picture is never held.
    const int eighths = options.target_size && header.format == ImageFormat::kRgb24 && passes == 1
                            ? WholeBlockEighths(facts.size, options.target_size(facts))
                            : 8;
    if (eighths < 8) {
      facts.eighths = eighths;
      RowReducer reducer(image, header.width, header.height, eighths, x_dpi, y_dpi);
      std::vector<std::uint8_t> buffer(row_bytes);
      png_bytep row = buffer.data();
      bool transparent = false;
      for (int y = 0; y < height; ++y) {
        last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
        session.Run([&] { png_read_row(png, row, nullptr); });
        // Blue, green, red, alpha composed in place into blue, green, red.
        if (header.layout == RowLayout::kBgra)
          transparent |= ComposeBgraRow(row, header.width, options.background, row);
        reducer.AddRow(row);
      }
      facts.transparent = transparent;
    } else {
      image.NewImage(header.width, header.height, header.format, has_palette ? &palette : nullptr,
                     x_dpi, y_dpi);
      if (header.layout == RowLayout::kAsStored) {
        // libpng writes straight into the image's rows, which hold that many
        // bytes and keep the earlier passes of an interlaced picture.
        if (row_bytes > static_cast<std::size_t>(image.row_bytes()))
          throw PngError(std::string(kReadFailure) + "unexpected row size");
        if (passes > 1) {
          std::vector<png_bytep> rows(static_cast<std::size_t>(height));
          for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = image.ScanLine(y);
          png_bytepp row_pointers = rows.data();
          session.Run([&] { png_read_image(png, row_pointers); });
        } else {
          for (int y = 0; y < height; ++y) {
            last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
            png_bytep row = image.ScanLine(y);
            session.Run([&] { png_read_row(png, row, nullptr); });
          }
        }
      } else {
        // Through a buffer: one row, or the whole picture when the passes of
        // an interlaced one build it up.
        const std::size_t buffered_rows = passes > 1 ? static_cast<std::size_t>(height) : 1;
        std::vector<std::uint8_t> buffer(row_bytes * buffered_rows);
        bool transparent = false;
        if (passes > 1) {
          std::vector<png_bytep> rows(buffered_rows);
          for (std::size_t y = 0; y < buffered_rows; ++y) rows[y] = buffer.data() + y * row_bytes;
          png_bytepp row_pointers = rows.data();
          session.Run([&] { png_read_image(png, row_pointers); });
          for (int y = 0; y < height; ++y) {
            transparent |= ConvertRow(header, rows[static_cast<std::size_t>(y)], options.background,
                                      image.ScanLine(y));
          }
        } else {
          png_bytep row = buffer.data();
          for (int y = 0; y < height; ++y) {
            last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
            session.Run([&] { png_read_row(png, row, nullptr); });
            transparent |= ConvertRow(header, row, options.background, image.ScanLine(y));
          }
        }
        facts.transparent = transparent;
      }
    }
    // The chunks after the image data, up to IEND.
    session.Run([&] { png_read_end(png, nullptr); });
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

std::optional<ImageHeader> PngCodec::ReadHeader(Stream& stream) const {
  const std::int64_t start = stream.Position();
  PngHeader png_header;
  try {
    PngSession session(PngSession::Kind::kRead, stream, kReadFailure);
    png_header = ReadPngHeader(session, stream, std::numeric_limits<std::int64_t>::max());
  } catch (const PngError&) {
    return std::nullopt;
  }
  ImageHeader header;
  header.width = png_header.width;
  header.height = png_header.height;
  header.format = png_header.format;
  // An alpha channel or a transparency chunk: the rows are composed.
  header.transparent = png_header.layout == RowLayout::kBgra;
  const std::int64_t end = stream.Size();
  if (end - start >= static_cast<std::int64_t>(sizeof kIendChunk)) {
    std::uint8_t tail[sizeof kIendChunk];
    stream.SetPosition(end - static_cast<std::int64_t>(sizeof tail));
    header.complete = stream.Read(tail, sizeof tail) == sizeof tail &&
                      std::memcmp(tail, kIendChunk, sizeof tail) == 0;
  }
  return header;
}

namespace {

// Whether the palette is the plain gray ramp of `levels` steps from black to
// white, which a gray PNG of that many levels stands for.
bool IsGrayRamp(const Palette& palette, int levels) {
  if (palette.count != levels) return false;
  const int step = 255 / (levels - 1);
  for (int i = 0; i < levels; ++i) {
    const PaletteEntry& entry = palette.entries[i];
    if (entry.red != i * step || entry.green != i * step || entry.blue != i * step) return false;
  }
  return true;
}

// How an image is written: PNG colour type, depth, and whether the
// palette goes along.
struct PngLayout {
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
};

PngLayout LayoutFor(const Image& image) {
  switch (image.format()) {
    case ImageFormat::kMono1:
      return {IsGrayRamp(image.palette(), 2) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, 1};
    case ImageFormat::kGray4:
      return {IsGrayRamp(image.palette(), 16) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, 4};
    case ImageFormat::kGray8:
      return {IsGrayRamp(image.palette(), 256) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, 8};
    case ImageFormat::kPalette4:
      return {PNG_COLOR_TYPE_PALETTE, 4};
    case ImageFormat::kPalette8:
      return {PNG_COLOR_TYPE_PALETTE, 8};
    case ImageFormat::kRgb24:
      break;
  }
  return {};
}

// The palette entries a palette PNG needs: the image's counted ones, and
// black ones up to the highest index that a pixel uses (a pixel past the
// count reads as black, and PNG allows no index past its palette).
std::vector<png_color> PaletteFor(const Image& image) {
  int count = image.palette().count;
  const int width = image.width();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < width; ++x) count = std::max(count, image.GetPixelIndex(x, y) + 1);
  std::vector<png_color> colours(static_cast<std::size_t>(std::max(count, 1)));
  for (int i = 0; i < image.palette().count && i < 256; ++i) {
    const PaletteEntry& entry = image.palette().entries[i];
    colours[static_cast<std::size_t>(i)] = {entry.red, entry.green, entry.blue};
  }
  return colours;
}

}  // namespace

void PngCodec::Write(const Image& image, Stream& stream, const ProgressEvent& progress) const {
  if (image.empty()) throw PngError(std::string(kWriteFailure) + "the image is empty");
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  const PngLayout layout = LayoutFor(image);
  const std::vector<png_color> colours =
      layout.colour_type == PNG_COLOR_TYPE_PALETTE ? PaletteFor(image) : std::vector<png_color>();
  const png_uint_32 x_ppm =
      static_cast<png_uint_32>(std::max(image.bitmap_info().header.x_pixels_per_metre, 0));
  const png_uint_32 y_ppm =
      static_cast<png_uint_32>(std::max(image.bitmap_info().header.y_pixels_per_metre, 0));
  const int width = image.width();
  const int height = image.height();
  {
    PngSession session(PngSession::Kind::kWrite, stream, kWriteFailure);
    png_structp png = session.png();
    png_infop info = session.info();
    const png_color* palette = colours.data();
    const int palette_count = static_cast<int>(colours.size());
    session.Run([&] {
      png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                   layout.bit_depth, layout.colour_type, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      if (palette_count > 0) png_set_PLTE(png, info, palette, palette_count);
      if (x_ppm > 0 && y_ppm > 0) png_set_pHYs(png, info, x_ppm, y_ppm, PNG_RESOLUTION_METER);
      png_write_info(png, info);
      // The image holds blue, green, red.
      if (layout.colour_type == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    });
    for (int y = 0; y < height; ++y) {
      last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
      // libpng only reads the rows it is given.
      png_bytep row = const_cast<png_bytep>(image.ScanLine(y));
      session.Run([&] { png_write_row(png, row); });
    }
    session.Run([&] { png_write_end(png, nullptr); });
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
}

}  // namespace corvelle
