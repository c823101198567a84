#include "qt/qt_image.h"

#include <algorithm>
#include <cstring>

#include "image/resolution.h"

namespace corvelle {
namespace {

// Dots per inch of a QImage's dots per metre, as a bitmap header's
// resolution is read: rounded when positive, else 0, and 0 above 65535.
std::uint16_t DpiOf(int dots_per_metre) {
  if (dots_per_metre <= 0) return 0;
  const std::int64_t dpi = PixelsPerMetreToDpi(dots_per_metre);
  return static_cast<std::uint16_t>(dpi > 65535 ? 0 : dpi);
}

// The palette of a colour table; null (the format's default) when the table
// is empty or too long.
bool TableToPalette(const QList<QRgb>& table, Palette& palette) {
  if (table.isEmpty() || table.size() > 256) return false;
  palette = Palette{};
  palette.count = static_cast<std::uint16_t>(table.size());
  for (int i = 0; i < table.size(); ++i)
    palette.entries[i] = PaletteEntry{static_cast<std::uint8_t>(qRed(table[i])),
                                      static_cast<std::uint8_t>(qGreen(table[i])),
                                      static_cast<std::uint8_t>(qBlue(table[i])), 0};
  return true;
}

// Copies `bytes` bytes of every row from a top-down QImage.
void CopyRows(const QImage& from, Image& to, std::size_t bytes) {
  for (int y = 0; y < to.height(); ++y) std::memcpy(to.ScanLine(y), from.constScanLine(y), bytes);
}

}  // namespace

void AssignFromQImage(Image& dest, const QImage& source) {
  if (source.isNull()) throw ImageError("Invalid bitmap");
  const std::uint16_t xdpi = DpiOf(source.dotsPerMeterX());
  const std::uint16_t ydpi = DpiOf(source.dotsPerMeterY());
  const int width = source.width(), height = source.height();
  Palette palette;

  switch (source.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
      QImage mono = source.convertToFormat(QImage::Format_Mono);
      bool own = TableToPalette(mono.colorTable(), palette);
      dest.NewImage(width, height, ImageFormat::kMono1, own ? &palette : nullptr, xdpi, ydpi);
      CopyRows(mono, dest, static_cast<std::size_t>((width + 7) / 8));
      // Bits past the last pixel belong to no pixel: keep them clear.
      if (width % 8 != 0) {
        auto mask = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
        for (int y = 0; y < height; ++y) dest.ScanLine(y)[width / 8] &= mask;
      }
      return;
    }
    case QImage::Format_Indexed8: {
      bool own = TableToPalette(source.colorTable(), palette);
      // Without a colour table the indices are taken as gray levels.
      ImageFormat format = source.colorCount() == 0 ? ImageFormat::kGray8 : ImageFormat::kPalette8;
      dest.NewImage(width, height, format, own ? &palette : nullptr, xdpi, ydpi);
      CopyRows(source, dest, static_cast<std::size_t>(width));
      return;
    }
    case QImage::Format_Grayscale8:
      dest.NewImage(width, height, ImageFormat::kGray8, nullptr, xdpi, ydpi);
      CopyRows(source, dest, static_cast<std::size_t>(width));
      return;
    default: {
      // BGR888 stores blue, green, red: the order of an Rgb24 row.
      QImage rgb = source.convertToFormat(QImage::Format_BGR888);
      if (rgb.isNull()) throw ImageError("Invalid bitmap");
      dest.NewImage(width, height, ImageFormat::kRgb24, nullptr, xdpi, ydpi);
      CopyRows(rgb, dest, static_cast<std::size_t>(width) * 3);
      return;
    }
  }
}

QImage ToQImage(const Image& source) {
  if (source.empty()) return QImage();
  const int width = source.width(), height = source.height();
  QImage result;
  if (source.format() == ImageFormat::kRgb24) {
    result = QImage(width, height, QImage::Format_BGR888);
    if (result.isNull()) throw ImageError("Out of resources");
    for (int y = 0; y < height; ++y)
      std::memcpy(result.scanLine(y), source.ScanLine(y), static_cast<std::size_t>(width) * 3);
  } else {
    const bool mono = source.format() == ImageFormat::kMono1;
    result = QImage(width, height, mono ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (result.isNull()) throw ImageError("Out of resources");
    int used = 0;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* out = result.scanLine(y);
      if (mono) {
        std::memcpy(out, source.ScanLine(y), static_cast<std::size_t>((width + 7) / 8));
        for (int x = 0; x < width && used < 2; ++x) used = std::max(used, source.GetPixelIndex(x, y) + 1);
      } else {
        for (int x = 0; x < width; ++x) {
          out[x] = source.GetPixelIndex(x, y);
          used = std::max(used, out[x] + 1);
        }
      }
    }
    // The table covers the palette and every index in use; an index past
    // the palette's count is black, as in the image itself.
    const Palette& palette = source.palette();
    int size = std::max<int>(std::min<int>(palette.count, 256), used);
    if (mono) size = std::max(size, 2);
    QList<QRgb> table(size, qRgb(0, 0, 0));
    for (int i = 0; i < std::min<int>(palette.count, 256); ++i)
      table[i] = qRgb(palette.entries[i].red, palette.entries[i].green, palette.entries[i].blue);
    result.setColorTable(table);
  }
  const BitmapInfoHeader& header = source.bitmap_info().header;
  result.setDotsPerMeterX(header.x_pixels_per_metre);
  result.setDotsPerMeterY(header.y_pixels_per_metre);
  return result;
}

}  // namespace corvelle
