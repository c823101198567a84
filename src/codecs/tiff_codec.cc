#include "codecs/tiff_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tiffio.h>

#include "codecs/alpha_compose.h"
#include "codecs/reduced_rows.h"
#include "image/progress.h"
#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {
namespace {

// libtiff's process-wide handlers print to stderr. Every handle gets
// handlers of its own that collect the text instead; the process-wide ones
// are switched off for whatever libtiff still reports without a handle.
void SilenceLibtiff() {
  static const bool silenced = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)silenced;
}

// The most that the error text of one file collects.
constexpr std::size_t kMostErrorText = 1000;

// The stream as libtiff's client file, offsets counted from the position it
// stands at, where the file begins, and the collector of libtiff's messages.
// What the stream throws cannot pass through libtiff: it is kept and thrown
// again once libtiff has returned.
class TiffSource {
 public:
  explicit TiffSource(Stream& stream)
      : stream_(stream),
        start_(stream.Position()),
        size_(std::max<std::int64_t>(stream.Size() - start_, 0)) {}

  std::int64_t size() const { return size_; }

  // Reads the whole file into memory, for libtiff to map: it reads
  // uncompressed tiles correctly only from a mapped file. What the stream
  // throws travels on.
  void ReadIntoMemory() {
    stream_.SetPosition(start_);
    if (static_cast<std::uint64_t>(size_) > std::numeric_limits<std::size_t>::max())
      throw std::bad_alloc();
    memory_.resize(static_cast<std::size_t>(size_));
    memory_.resize(stream_.Read(memory_.data(), memory_.size()));
    size_ = static_cast<std::int64_t>(memory_.size());
    stream_.SetPosition(start_);
  }
  bool in_memory() const { return !memory_.empty(); }

  // Throws what the stream threw, else TiffError with libtiff's messages,
  // or `reason` when libtiff gave none.
  [[noreturn]] void Fail(const std::string& reason) const {
    if (failure_) std::rethrow_exception(failure_);
    throw TiffError("Cannot read TIFF file: " + (errors_.empty() ? reason : errors_));
  }
  // Throws what the stream threw, else TiffError with `reason` in place of
  // libtiff's messages.
  [[noreturn]] void FailBecause(const std::string& reason) const {
    if (failure_) std::rethrow_exception(failure_);
    throw TiffError("Cannot read TIFF file: " + reason);
  }

  static tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource& source = Of(handle);
    if (size < 0) return -1;
    try {
      return static_cast<tmsize_t>(source.stream_.Read(buffer, static_cast<std::size_t>(size)));
    } catch (...) {
      source.failure_ = std::current_exception();
      return -1;
    }
  }
  static tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = Of(handle);
    constexpr toff_t kFailed = static_cast<toff_t>(-1);
    // libtiff passes negative offsets from the current position or the end
    // as their two's complement.
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t position;
    try {
      switch (whence) {
        case SEEK_SET:
          if (offset > static_cast<toff_t>(std::numeric_limits<std::int64_t>::max() / 2))
            return kFailed;
          position = delta;
          break;
        case SEEK_CUR:
          position = source.stream_.Position() - source.start_ + delta;
          break;
        case SEEK_END:
          position = source.size_ + delta;
          break;
        default:
          return kFailed;
      }
      if (position < 0) return kFailed;
      source.stream_.SetPosition(source.start_ + position);
    } catch (...) {
      source.failure_ = std::current_exception();
      return kFailed;
    }
    return static_cast<toff_t>(position);
  }
  static int CloseProc(thandle_t) { return 0; }
  static toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(Of(handle).size_); }
  static int MapProc(thandle_t handle, void** base, toff_t* size) {
    TiffSource& source = Of(handle);
    if (source.memory_.empty()) return 0;
    *base = source.memory_.data();
    *size = static_cast<toff_t>(source.memory_.size());
    return 1;
  }
  static void UnmapProc(thandle_t, void*, toff_t) {}

  static int OnError(TIFF*, void* user_data, const char*, const char* format, va_list args) {
    TiffSource& source = *static_cast<TiffSource*>(user_data);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (source.errors_.size() < kMostErrorText) {
      if (!source.errors_.empty()) source.errors_ += "; ";
      source.errors_ += text;
      if (source.errors_.size() > kMostErrorText) source.errors_.resize(kMostErrorText);
    }
    return 1;  // handled: nothing reaches the process-wide handler
  }
  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

 private:
  static TiffSource& Of(thandle_t handle) { return *static_cast<TiffSource*>(handle); }

  Stream& stream_;
  std::int64_t start_;
  std::int64_t size_;
  std::exception_ptr failure_;
  std::string errors_;
  std::vector<std::uint8_t> memory_;  // the file, when it is read into memory
};

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OpenOptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// Opens the first page. No single block that libtiff reserves may pass
// `most_bytes`, so that a directory cannot make it reserve more than a
// picture within the pixel limit needs.
TiffPtr OpenTiff(TiffSource& source, std::int64_t most_bytes) {
  SilenceLibtiff();
  const std::unique_ptr<TIFFOpenOptions, OpenOptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffSource::OnError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffSource::OnWarning, &source);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(most_bytes));
  // "m": no memory mapping, unless the file was read into memory.
  TiffPtr tiff(TIFFClientOpenExt("TIFF", source.in_memory() ? "r" : "rm", &source, &TiffSource::ReadProc,
                                 &TiffSource::WriteProc, &TiffSource::SeekProc,
                                 &TiffSource::CloseProc, &TiffSource::SizeProc,
                                 &TiffSource::MapProc, &TiffSource::UnmapProc, options.get()));
  if (!tiff) source.Fail("not a TIFF file");
  return tiff;
}

// What the first page's directory tells: the one header reading of both
// ReadHeader and ReadPicture.
struct TiffHeader {
  std::int64_t width = 0;
  std::int64_t height = 0;
  Orientation orientation = Orientation::kUpright;
};

TiffHeader ReadTiffHeader(TIFF* tiff, const TiffSource& source) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
    source.Fail("the picture has no size");
  }
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  char reason[1024] = "";
  if (TIFFRGBAImageOK(tiff, reason) != 1) source.Fail(reason);
  // TIFF numbers orientations as Exif does, which took them from it.
  return {width, height, OrientationFromTag(orientation)};
}

// The resolution that `tag` holds in dots per inch; 0 (the screen's) when
// there is none, its unit is neither inch nor centimetre, or it does not
// fit 16 bits.
std::uint16_t DpiOf(TIFF* tiff, ttag_t tag) {
  float value = 0;
  if (TIFFGetField(tiff, tag, &value) != 1) return 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  double dpi = 0;
  if (unit == RESUNIT_INCH) dpi = value;
  if (unit == RESUNIT_CENTIMETER) dpi = value * 2.54;
  if (!(dpi >= 0.5 && dpi < 65535.5)) return 0;
  return static_cast<std::uint16_t>(std::nearbyint(dpi));
}

// Whether every strip or tile of the page lies within the file's `size`
// bytes, as none does in a file cut short.
bool BlocksWithinFile(TIFF* tiff, std::int64_t size) {
  const std::uint32_t blocks =
      TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t i = 0; i < blocks; ++i) {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
    const std::uint64_t count = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
    if (failed != 0 || offset > static_cast<std::uint64_t>(size) ||
        count > static_cast<std::uint64_t>(size) - offset) {
      return false;
    }
  }
  return true;
}

// libtiff's RGBA reading between TIFFRGBAImageBegin and TIFFRGBAImageEnd.
class RgbaReading {
 public:
  RgbaReading(TIFF* tiff, const TiffSource& source) {
    char reason[1024] = "";
    // Stopping at the first damaged strip or tile, rather than reading on.
    if (TIFFRGBAImageBegin(&rgba_, tiff, 1, reason) != 1) source.Fail(reason);
    // The rows as stored, top row first: the caller turns the picture as its
    // Orientation tag says, so libtiff must not flip it as well.
    rgba_.orientation = ORIENTATION_TOPLEFT;
    rgba_.req_orientation = ORIENTATION_TOPLEFT;
  }
  ~RgbaReading() { TIFFRGBAImageEnd(&rgba_); }
  RgbaReading(const RgbaReading&) = delete;
  RgbaReading& operator=(const RgbaReading&) = delete;

  TIFFRGBAImage& rgba() { return rgba_; }

 private:
  TIFFRGBAImage rgba_{};
};

// The rows read at a time: whole strips or rows of tiles, some 64 rows or
// more, so that each is decoded once and the buffer stays small.
std::uint32_t BandRows(TIFF* tiff, std::uint32_t height) {
  std::uint32_t block = 0;
  if (TIFFIsTiled(tiff)) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &block);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &block);
  }
  block = std::clamp<std::uint32_t>(block, 1, height);
  const std::uint64_t band = std::uint64_t{block} * std::max<std::uint32_t>(1, 64 / block);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(band, height));
}

// Fails for rows from `y` on that could not be read: "the data ends early"
// for a file cut short in its strips or tiles (which libtiff tells by a row
// number of its own making), libtiff's messages otherwise.
[[noreturn]] void FailAtRow(TIFF* tiff, const TiffSource& source, std::uint32_t y) {
  if (!BlocksWithinFile(tiff, source.size())) source.FailBecause("the data ends early");
  source.Fail("row " + std::to_string(y) + " cannot be read");
}

// Whether the first page holds 8-bit red, green, blue samples side by side
// in strips, without extra samples: its rows are read as they are stored,
// which gives the colours that the RGBA reading gives without packing and
// unpacking every pixel.
bool HasPlainRgbStrips(TIFF* tiff, std::uint32_t width) {
  std::uint16_t photometric = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t bits = 1;
  std::uint16_t samples = 1;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::uint16_t extra_count = 0;
  std::uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  return !TIFFIsTiled(tiff) && TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
         photometric == PHOTOMETRIC_RGB && compression != COMPRESSION_OJPEG && bits == 8 &&
         samples == 3 && planar == PLANARCONFIG_CONTIG && sample_format == SAMPLEFORMAT_UINT &&
         extra_count == 0 && TIFFScanlineSize64(tiff) == 3 * std::uint64_t{width};
}

// Where the rows of the picture go: straight into the image, or through a
// reducer that keeps only their block means.
class RowTarget {
 public:
  RowTarget(Image& image, std::uint32_t width, std::uint32_t height, int eighths,
            std::uint16_t x_dpi, std::uint16_t y_dpi)
      : image_(image), width_(width) {
    if (eighths < 8) {
      reducer_.emplace(image, static_cast<int>(width), static_cast<int>(height), eighths, x_dpi,
                       y_dpi);
      row_.resize(std::size_t{3} * width);
    } else {
      image.NewImage(static_cast<int>(width), static_cast<int>(height), ImageFormat::kRgb24,
                     nullptr, x_dpi, y_dpi, Image::Contents::kUnspecified);
    }
  }

  // Where row `y` (from the top, the rows coming in order) is to be put:
  // `width` pixels of blue, green, red.
  std::uint8_t* Row(std::uint32_t y) {
    if (reducer_) return row_.data();
    std::uint8_t* row = image_.ScanLine(static_cast<int>(y));
    const std::size_t used = std::size_t{3} * width_;
    std::memset(row + used, 0, static_cast<std::size_t>(image_.row_bytes()) - used);
    return row;
  }
  // Row `y` is complete.
  void Done() {
    if (reducer_) reducer_->AddRow(row_.data());
  }

 private:
  Image& image_;
  std::uint32_t width_;
  std::optional<RowReducer> reducer_;
  std::vector<std::uint8_t> row_;
};

}  // namespace

void RegisterTiffCodec() {
  const auto codec = std::make_shared<TiffCodec>();
  RegisterCodec("TIF", "TIFF file", codec);
  RegisterCodec("TIFF", "TIFF file", codec);
}

bool TiffCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t bytes[4];
  const std::size_t count = stream.Read(bytes, sizeof bytes);
  stream.SetPosition(start);
  if (count < 4) return false;
  const bool intel = bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 &&
                     (bytes[2] == 42 || bytes[2] == 43);
  const bool motorola = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                        (bytes[3] == 42 || bytes[3] == 43);
  return intel || motorola;
}

void TiffCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult TiffCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                  const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  TiffSource source(stream);
  // Room for a block of 16-bit samples of every pixel allowed, and for the
  // tables of a directory.
  const std::int64_t most_bytes =
      std::min<std::int64_t>(options.max_pixels, std::numeric_limits<std::int64_t>::max() / 16) *
          8 +
      (std::int64_t{64} << 20);
  TiffPtr tiff = OpenTiff(source, most_bytes);
  const TiffHeader header = ReadTiffHeader(tiff.get(), source);
  CheckPixelLimit(header.width, header.height, options.max_pixels);
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  if (TIFFIsTiled(tiff.get()) && compression == COMPRESSION_NONE) {
    tiff.reset();
    source.ReadIntoMemory();
    tiff = OpenTiff(source, most_bytes);
    ReadTiffHeader(tiff.get(), source);
  }
  if (header.width > std::numeric_limits<int>::max() ||
      header.height > std::numeric_limits<int>::max()) {
    throw PictureTooLargeError("Picture too large (" + std::to_string(header.width) + " \u00D7 " +
                               std::to_string(header.height) + ")");
  }
  const auto width = static_cast<std::uint32_t>(header.width);
  const auto height = static_cast<std::uint32_t>(header.height);

  ReadResult facts;
  facts.size = {static_cast<int>(width), static_cast<int>(height)};
  facts.format = ImageFormat::kRgb24;
  facts.orientation = header.orientation;
  // A picture that the caller shrinks is reduced by whole blocks as its
  // rows come: the whole picture is never held.
  if (options.target_size)
    facts.eighths = WholeBlockEighths(facts.size, options.target_size(facts));
  RowTarget target(image, width, height, facts.eighths, DpiOf(tiff.get(), TIFFTAG_XRESOLUTION),
                   DpiOf(tiff.get(), TIFFTAG_YRESOLUTION));

  if (HasPlainRgbStrips(tiff.get(), width)) {
    // Row by row as stored, red, green, blue turned into blue, green, red.
    for (std::uint32_t y = 0; y < height; ++y) {
      last_percent = ReportProgress(&image, static_cast<int>(y), 0, static_cast<int>(height) - 1,
                                    last_percent, progress);
      std::uint8_t* row = target.Row(y);
      if (TIFFReadScanline(tiff.get(), row, y, 0) < 0) FailAtRow(tiff.get(), source, y);
      for (std::uint32_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      target.Done();
    }
    ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
    return facts;
  }

  RgbaReading reading(tiff.get(), source);
  TIFFRGBAImage& rgba = reading.rgba();
  // libtiff multiplies colour by unassociated alpha, but not gray.
  const bool premultiplied =
      !(rgba.alpha == EXTRASAMPLE_UNASSALPHA && (rgba.photometric == PHOTOMETRIC_MINISBLACK ||
                                                  rgba.photometric == PHOTOMETRIC_MINISWHITE));
  const std::uint32_t band = BandRows(tiff.get(), height);
  std::vector<std::uint32_t> raster(std::size_t{width} * band);

  const unsigned back_red = (options.background >> 16) & 0xFF;
  const unsigned back_green = (options.background >> 8) & 0xFF;
  const unsigned back_blue = options.background & 0xFF;
  const auto compose = premultiplied ? ComposePremultiplied : ComposeSample;
  for (std::uint32_t y = 0; y < height; y += band) {
    const std::uint32_t rows = std::min(band, height - y);
    last_percent = ReportProgress(&image, static_cast<int>(y), 0, static_cast<int>(height) - 1,
                                  last_percent, progress);
    rgba.row_offset = static_cast<int>(y);
    rgba.col_offset = 0;
    if (TIFFRGBAImageGet(&rgba, raster.data(), width, rows) != 1)
      FailAtRow(tiff.get(), source, y);
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint32_t* in = raster.data() + std::size_t{row} * width;
      std::uint8_t* out = target.Row(y + row);
      for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        const std::uint32_t pixel = in[x];
        const unsigned alpha = TIFFGetA(pixel);
        if (alpha == 255) {
          out[0] = static_cast<std::uint8_t>(TIFFGetB(pixel));
          out[1] = static_cast<std::uint8_t>(TIFFGetG(pixel));
          out[2] = static_cast<std::uint8_t>(TIFFGetR(pixel));
          continue;
        }
        facts.transparent = true;
        out[0] = compose(TIFFGetB(pixel), alpha, back_blue);
        out[1] = compose(TIFFGetG(pixel), alpha, back_green);
        out[2] = compose(TIFFGetR(pixel), alpha, back_red);
      }
      target.Done();
    }
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

std::optional<ImageHeader> TiffCodec::ReadHeader(Stream& stream) const {
  TiffSource source(stream);
  try {
    const TiffPtr tiff = OpenTiff(source, std::int64_t{64} << 20);
    const TiffHeader tiff_header = ReadTiffHeader(tiff.get(), source);
    if (tiff_header.width > std::numeric_limits<int>::max() ||
        tiff_header.height > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    ImageHeader header;
    header.width = static_cast<int>(tiff_header.width);
    header.height = static_cast<int>(tiff_header.height);
    header.format = ImageFormat::kRgb24;
    header.complete = BlocksWithinFile(tiff.get(), source.size());
    // The alpha that reading composes, as libtiff's RGBA reading finds it
    // from the directory's tags (no pixels are read). Where that reading
    // cannot start, the picture cannot be read either; its size still
    // stands.
    try {
      RgbaReading reading(tiff.get(), source);
      header.transparent = reading.rgba().alpha != 0;
    } catch (const TiffError&) {
    }
    return header;
  } catch (const ImageError&) {
    return std::nullopt;
  }
}

void TiffCodec::Write(const Image&, Stream&, const ProgressEvent&) const {
  throw ImageError("Writing TIFF files is not supported");
}

}  // namespace corvelle
