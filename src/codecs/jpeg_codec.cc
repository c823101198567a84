#include "codecs/jpeg_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "codecs/exif_orientation.h"
#include "codecs/jpeg_adapters.h"
#include "codecs/jpeg_header.h"
#include "codecs/reduced_rows.h"
#include "image/progress.h"
#include "image/registry.h"
#include "image/resolution.h"
#include "image/stream.h"

namespace corvelle {

namespace {

// A JFIF density in dots per inch. Dots per centimetre are 100 times as many
// per metre, converted like any resolution (x 2.54, halves to even) and kept
// to 16 bits; a unit other than inch or centimetre gives only the aspect
// ratio, and 0 then stands for the screen's resolution.
std::uint16_t DensityToDpi(int unit, unsigned density) {
  switch (unit) {
    case 1:
      return static_cast<std::uint16_t>(density);
    case 2:
      return static_cast<std::uint16_t>(PixelsPerMetreToDpi(100 * std::int64_t{density}));
    default:
      return 0;
  }
}

// The most memory libjpeg may take for a picture, so that no file can make
// it reserve more than its declared size needs: whole-picture coefficient
// buffers (which progressive files and files with separate component scans
// keep: 64 coefficients of 2 bytes per 8 x 8 block of every component, as
// its sampling rounds them), and room for its rows and tables.
long DecoderMemoryLimit(const jpeg_decompress_struct& info) {
  constexpr std::int64_t kFixedBytes = std::int64_t{4} << 20;
  constexpr std::int64_t kRowBytesPerSample = 64;
  std::int64_t bytes =
      kFixedBytes + kRowBytesPerSample * std::int64_t{info.image_width} * info.num_components;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    const auto round_up = [](std::int64_t value, std::int64_t step) {
      return step > 0 ? (value + step - 1) / step * step : value;
    };
    bytes += round_up(component.width_in_blocks, component.h_samp_factor) *
             round_up(component.height_in_blocks, component.v_samp_factor) *
             std::int64_t{sizeof(JBLOCK)};
  }
  return static_cast<long>(std::min<std::int64_t>(bytes, std::numeric_limits<long>::max()));
}

}  // namespace

void JpegCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult JpegCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                    const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  ReadResult facts;
  {
    JpegDecompression jpeg;
    const JpegHeader header = ReadJpegHeader(jpeg, stream, JpegExif::kKept);
    if (!header.read) jpeg.ThrowFailure();
    jpeg_decompress_struct& info = jpeg.info();
    // Before libjpeg reserves anything for the picture's size.
    CheckPixelLimit(info.image_width, info.image_height, options.max_pixels);
    info.mem->max_memory_to_use = DecoderMemoryLimit(info);

    const bool gray = header.format == ImageFormat::kGray8;
    facts.size = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    facts.format = gray ? ImageFormat::kGray8 : ImageFormat::kRgb24;
    facts.orientation = ExifOrientation(header.exif.data(), header.exif.size());
    facts.exif.assign(header.exif.begin(), header.exif.end());
    // libjpeg converts YCbCr and RGB straight into the image's blue, green,
    // red; CMYK and YCCK it refuses.
    info.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    if (options.target_size) facts.eighths = ReducedScale(facts.size, options.target_size(facts));
    // A whole picture is read with libjpeg's defaults.
    if (facts.eighths < 8) {
      info.scale_num = static_cast<unsigned>(facts.eighths);
      info.scale_denom = 8;
      // Each sample of subsampled colour then stands for its whole area, as
      // the averaging that follows takes it, instead of being interpolated
      // into its neighbours' (and it is quicker).
      info.do_fancy_upsampling = FALSE;
    }
    jpeg.Run([&] { jpeg_start_decompress(&info); });

    ImageFormat format;
    switch (info.output_components) {
      case 1:
        format = ImageFormat::kGray8;
        break;
      case 3:
        format = ImageFormat::kRgb24;
        break;
      default:
        throw JpegError("Invalid number of samples, " + std::to_string(info.output_components));
    }
    // A Gray8 image gets the gray palette, so a sample is also its index.
    // Every row is written below, its padding included.
    image.NewImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   format, nullptr, DensityToDpi(info.density_unit, info.X_density),
                   DensityToDpi(info.density_unit, info.Y_density), Image::Contents::kUnspecified);

    const int height = image.height();
    const std::size_t row_bytes = static_cast<std::size_t>(image.row_bytes());
    const std::size_t samples = std::size_t{info.output_width} * info.output_components;
    int y = 0;
    try {
      for (; y < height; ++y) {
        last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
        JSAMPROW row = image.ScanLine(y);
        std::memset(row + samples, 0, row_bytes - samples);
        jpeg.Run([&] { jpeg_read_scanlines(&info, &row, 1); });
      }
      jpeg.Run([&] { jpeg_finish_decompress(&info); });
      facts.warnings = jpeg.warnings();
    } catch (...) {
      // The rows not reached stay blank, as in a new image.
      for (; y < height; ++y) std::memset(image.ScanLine(y), 0, row_bytes);
      throw;
    }
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
  return facts;
}

void JpegCodec::Write(const Image& image, Stream& stream, const ProgressEvent& progress) const {
  if (options_.exif.size() > kLargestExifBlock) throw JpegError("Exif block too large");
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  int components;
  J_COLOR_SPACE colour_space;
  switch (image.format()) {
    case ImageFormat::kGray8:
      components = 1;
      colour_space = JCS_GRAYSCALE;
      break;
    case ImageFormat::kRgb24:
      // libjpeg takes the image's blue, green, red rows as they are, and
      // converts them exactly as it would red, green, blue ones.
      components = 3;
      colour_space = JCS_EXT_BGR;
      break;
    default:
      throw JpegError("JPEG image must be gray scale or true color");
  }

  const int width = image.width();
  const int height = image.height();
  {
    JpegCompression jpeg;
    jpeg_compress_struct& info = jpeg.info();
    jpeg.Run([&] {
      jpeg_create_compress(&info);
      UseStreamDestination(&info, stream);
      info.image_width = static_cast<JDIMENSION>(width);
      info.image_height = static_cast<JDIMENSION>(height);
      info.input_components = components;
      info.in_color_space = colour_space;
      jpeg_set_defaults(&info);
      // The defaults write a JFIF header, which carries the resolution.
      info.density_unit = 1;
      info.X_density = static_cast<UINT16>(image.XDpi());
      info.Y_density = static_cast<UINT16>(image.YDpi());
      jpeg_set_quality(&info, options_.quality, TRUE);
      if (options_.progressive) jpeg_simple_progression(&info);
      info.optimize_coding = options_.optimise_coding ? TRUE : FALSE;
      jpeg_start_compress(&info, TRUE);
      // After the JFIF header, which jpeg_start_compress wrote.
      if (!options_.exif.empty()) {
        jpeg_write_marker(&info, kExifMarker, options_.exif.data(),
                          static_cast<unsigned>(options_.exif.size()));
      }
    });

    for (int y = 0; y < height; ++y) {
      last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
      // libjpeg only reads the rows it is given.
      JSAMPROW row = const_cast<JSAMPROW>(image.ScanLine(y));
      jpeg.Run([&] { jpeg_write_scanlines(&info, &row, 1); });
    }
    jpeg.Run([&] { jpeg_finish_compress(&info); });
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
}

bool JpegCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t header[20];
  const std::size_t count = stream.Read(header, sizeof header);
  stream.SetPosition(start);
  // Start of image, then an APP0 segment (its length is not examined) that
  // names itself "JFIF".
  static constexpr std::uint8_t kJfif[] = {'J', 'F', 'I', 'F', 0};
  return count >= 11 && header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF &&
         header[3] == 0xE0 && std::memcmp(header + 6, kJfif, sizeof kJfif) == 0;
}

void RegisterJpegCodec() {
  const auto codec = std::make_shared<JpegCodec>();
  RegisterCodec("JPG", "JPEG", codec);
  RegisterCodec("JPEG", "JPEG", codec);
}

}  // namespace corvelle
