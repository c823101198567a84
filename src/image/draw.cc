// Drawing onto images and copying between them: the canvas, the
// nearest-pixel stretch and Assign.
#include "image/draw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "image/pixel_access.h"

namespace corvelle {
namespace {

// True when a pixel value means the same colour in both images, so values
// can be copied as they are.
bool SamePixelValues(const Image& a, const Image& b) {
  if (BitsPerPixel(a.Format()) != BitsPerPixel(b.Format())) return false;
  if (a.Format() == ImageFormat::Rgb24) return true;
  const Palette& p = a.GetPalette();
  const Palette& q = b.GetPalette();
  if (p.count != q.count) return false;
  int count = std::min<int>(p.count, 256);
  for (int i = 0; i < count; ++i) {
    const PaletteEntry& e = p.entries[i];
    const PaletteEntry& f = q.entries[i];
    if (e.red != f.red || e.green != f.green || e.blue != f.blue) return false;
  }
  return true;
}

// A resolution that the 16-bit dpi setter can hold; anything else reads as
// "not known" (0) instead of wrapping around.
std::uint16_t StorableDpi(int dpi) {
  return static_cast<std::uint16_t>(dpi < 0 || dpi > 65535 ? 0 : dpi);
}

// The rectangle of a picture of the given size placed at (x, y); false when
// it lies past the largest coordinate, where nothing of it can land on an
// image.
bool PlacedRect(int x, int y, int width, int height, Rect& rect) {
  const std::int64_t right = std::int64_t(x) + width;
  const std::int64_t bottom = std::int64_t(y) + height;
  if (right > INT_MAX || bottom > INT_MAX) return false;
  rect = Rect{x, y, static_cast<int>(right), static_cast<int>(bottom)};
  return true;
}

}  // namespace

void Drawable::Assign(const Image&) {
  throw ImageError("Cannot assign a TDibGraphic to a " + ClassName());
}

void Canvas::Draw(int x, int y, const Image& picture) {
  Rect rect;
  if (picture.Empty() || !PlacedRect(x, y, picture.Width(), picture.Height(), rect)) return;
  StretchNearest(picture, target_, rect);
}

void Canvas::Draw(int x, int y, const Drawable& picture) {
  Rect rect;
  if (picture.Empty() || !PlacedRect(x, y, picture.Width(), picture.Height(), rect)) return;
  picture.Draw(*this, rect);
}

void StretchNearest(const Image& source, Image& dest, const Rect& rect) {
  if (source.Empty() || dest.Empty()) return;
  if (&source == &dest) {
    // Reading and writing the same pixels would smear them: draw a copy.
    Image copy;
    Assign(copy, &source);
    StretchNearest(copy, dest, rect);
    return;
  }
  const std::int64_t dw = std::int64_t(rect.right) - rect.left;
  const std::int64_t dh = std::int64_t(rect.bottom) - rect.top;
  if (dw <= 0 || dh <= 0) return;
  const std::int64_t sw = source.Width(), sh = source.Height();
  // The part of the rectangle that lies on the target, in rectangle
  // coordinates (0..dw, 0..dh).
  const std::int64_t x_begin = std::max<std::int64_t>(0, -std::int64_t(rect.left));
  const std::int64_t x_end = std::min<std::int64_t>(dw, std::int64_t(dest.Width()) - rect.left);
  const std::int64_t y_begin = std::max<std::int64_t>(0, -std::int64_t(rect.top));
  const std::int64_t y_end = std::min<std::int64_t>(dh, std::int64_t(dest.Height()) - rect.top);
  if (x_begin >= x_end || y_begin >= y_end) return;

  const int count = static_cast<int>(x_end - x_begin);
  const int dest_x = static_cast<int>(rect.left + x_begin);
  std::vector<int> columns(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) columns[k] = static_cast<int>((x_begin + k) * sw / dw);
  const bool same_values = SamePixelValues(source, dest);
  const bool one_to_one = sw == dw;
  const int dest_bits = BitsPerPixel(dest.Format());
  // Bytes per pixel of byte-aligned targets (0 for 1- and 4-bit ones).
  const std::size_t pixel_bytes = static_cast<std::size_t>(dest_bits / 8);
  const std::size_t span = pixel_bytes * static_cast<std::size_t>(count);
  const std::size_t dest_offset = pixel_bytes * static_cast<std::size_t>(dest_x);
  // For 1- and 4-bit pixels at 1:1: source and target pixels start at the
  // same bit within their bytes, so whole bytes can be copied.
  const bool aligned_bits =
      pixel_bytes == 0 && (x_begin * dest_bits) % 8 == (std::int64_t(dest_x) * dest_bits) % 8;
  const bool source_rgb = source.Format() == ImageFormat::Rgb24;
  const bool dest_rgb = dest.Format() == ImageFormat::Rgb24;

  std::int64_t previous_sy = -1;
  const std::uint8_t* previous_row = nullptr;
  for (std::int64_t i = y_begin; i < y_end; ++i) {
    const int sy = static_cast<int>(i * sh / dh);
    std::uint8_t* drow = dest.ScanLine(static_cast<int>(rect.top + i));
    if (sy == previous_sy && pixel_bytes > 0) {
      // A repeated source row gives the same target row as before.
      std::memcpy(drow + dest_offset, previous_row + dest_offset, span);
      previous_row = drow;
      continue;
    }
    const std::uint8_t* srow = source.ScanLine(sy);
    if (same_values && pixel_bytes > 0 && one_to_one) {
      std::memcpy(drow + dest_offset, srow + pixel_bytes * static_cast<std::size_t>(x_begin), span);
    } else if (same_values && pixel_bytes == 1) {
      for (int k = 0; k < count; ++k) drow[dest_x + k] = srow[columns[k]];
    } else if (same_values && pixel_bytes == 3) {
      std::uint8_t* out = drow + dest_offset;
      for (int k = 0; k < count; ++k, out += 3) std::memcpy(out, srow + 3 * std::size_t(columns[k]), 3);
    } else if (same_values && one_to_one && aligned_bits) {
      // Equal bit offsets within the byte: the pixels up to the first byte
      // boundary one by one, then whole bytes, then the rest one by one.
      const int per_byte = 8 / dest_bits;
      int k = 0;
      for (; k < count && (dest_x + k) % per_byte != 0; ++k)
        dest.write_pixel_(drow, dest_x + k, source.read_pixel_(srow, columns[k]));
      const int whole = (count - k) / per_byte;
      if (whole > 0) {
        std::memcpy(drow + (dest_x + k) / per_byte, srow + columns[k] / per_byte,
                    static_cast<std::size_t>(whole));
        k += whole * per_byte;
      }
      for (; k < count; ++k)
        dest.write_pixel_(drow, dest_x + k, source.read_pixel_(srow, columns[k]));
    } else if (same_values && dest_bits == 4) {
      for (int k = 0; k < count; ++k)
        pixels::WriteNibble(drow, dest_x + k, pixels::ReadNibble(srow, columns[k]));
    } else if (same_values) {
      for (int k = 0; k < count; ++k)
        pixels::WriteMono(drow, dest_x + k, pixels::ReadMono(srow, columns[k]));
    } else {
      for (int k = 0; k < count; ++k) {
        std::uint32_t value = source.read_pixel_(srow, columns[k]);
        ColourRGB colour = source_rgb ? value : source.PaletteColour(value);
        dest.write_pixel_(drow, dest_x + k,
                          dest_rgb ? colour : static_cast<std::uint32_t>(dest.matcher_->Lookup(colour)));
      }
    }
    previous_sy = sy;
    previous_row = drow;
  }
}

void Assign(Image& dest, const Image* source) {
  if (source == &dest) return;  // freeing first would lose the picture
  dest.FreeImage();
  if (!source || source->Width() <= 0 || source->Height() <= 0) return;
  // The resolution goes through whole dots per inch; setting it again
  // after NewImage keeps a source's 0 dpi instead of the screen's.
  const std::uint16_t xdpi = StorableDpi(source->XDpi());
  const std::uint16_t ydpi = StorableDpi(source->YDpi());
  dest.NewImage(source->Width(), source->Height(), source->Format(), &source->GetPalette(), xdpi,
                ydpi);
  dest.SetXDpi(xdpi);
  dest.SetYDpi(ydpi);
  std::memcpy(dest.Bits(), source->Bits(),
              static_cast<std::size_t>(source->Height()) * static_cast<std::size_t>(source->RowBytes()));
}

void Assign(Image& dest, const Drawable& source) {
  dest.NewImage(source.Width(), source.Height(), ImageFormat::Rgb24, nullptr, 0, 0);
  Canvas canvas(dest);
  source.Draw(canvas, Rect{0, 0, dest.Width(), dest.Height()});
}

}  // namespace corvelle
