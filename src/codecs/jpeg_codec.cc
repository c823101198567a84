#include "codecs/jpeg_codec.h"

#include <cstring>
#include <memory>
#include <vector>

#include "codecs/jpeg_adapters.h"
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

}  // namespace

void JpegCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  {
    JpegDecompression jpeg;
    jpeg_decompress_struct& info = jpeg.info();
    jpeg.Run([&] {
      jpeg_create_decompress(&info);
      UseStreamSource(&info, stream);
      jpeg_read_header(&info, TRUE);
      // libjpeg converts YCbCr to RGB; CMYK and YCCK it refuses.
      info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
      jpeg_start_decompress(&info);
    });

    ImageFormat format;
    switch (info.output_components) {
      case 1:
        format = ImageFormat::Gray8;
        break;
      case 3:
        format = ImageFormat::Rgb24;
        break;
      default:
        throw JpegError("Invalid number of samples, " + std::to_string(info.output_components));
    }
    // A Gray8 image gets the gray palette, so a sample is also its index.
    image.NewImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   format, nullptr, DensityToDpi(info.density_unit, info.X_density),
                   DensityToDpi(info.density_unit, info.Y_density));

    const int width = image.Width();
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
      last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
      JSAMPROW row = image.ScanLine(y);
      jpeg.Run([&] { jpeg_read_scanlines(&info, &row, 1); });
      if (format == ImageFormat::Rgb24) SwapRedBlue(row, width * 3);
    }
    jpeg.Run([&] { jpeg_finish_decompress(&info); });
  }
  ReportProgress(&image, 100, 0, 100, kNoPercent, progress);
}

void JpegCodec::Write(const Image& image, Stream& stream, const ProgressEvent& progress) const {
  int last_percent = ReportProgress(&image, 0, 0, 100, kNoPercent, progress);
  int components;
  J_COLOR_SPACE colour_space;
  switch (image.Format()) {
    case ImageFormat::Gray8:
      components = 1;
      colour_space = JCS_GRAYSCALE;
      break;
    case ImageFormat::Rgb24:
      components = 3;
      colour_space = JCS_RGB;
      break;
    default:
      throw JpegError("JPEG image must be gray scale or true color");
  }

  const int width = image.Width();
  const int height = image.Height();
  {
    // One row at a time goes through this buffer, so that the red/blue swap
    // leaves the image as it is.
    std::vector<JSAMPLE> row_buffer(static_cast<std::size_t>(width) * components);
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
    });

    JSAMPROW row = row_buffer.data();
    for (int y = 0; y < height; ++y) {
      last_percent = ReportProgress(&image, y, 0, height - 1, last_percent, progress);
      std::memcpy(row, image.ScanLine(y), row_buffer.size());
      if (colour_space == JCS_RGB) SwapRedBlue(row, width * 3);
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
