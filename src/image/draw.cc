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
  if (BitsPerPixel(a.format()) != BitsPerPixel(b.format())) return false;
  if (a.format() == ImageFormat::kRgb24) return true;
  const Palette& p = a.palette();
  const Palette& q = b.palette();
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
  if (picture.empty() || !PlacedRect(x, y, picture.width(), picture.height(), rect)) return;
  StretchNearest(picture, target_, rect);
}

void Canvas::Draw(int x, int y, const Drawable& picture) {
  Rect rect;
  if (picture.empty() || !PlacedRect(x, y, picture.width(), picture.height(), rect)) return;
  picture.Draw(*this, rect);
}

// One nearest-pixel stretch of a source onto the part of a rectangle that
// lies on the target: the columns each target pixel takes and the fastest
// copy that gives the same pixels, chosen once for all rows.
class NearestStretch {
 public:
  NearestStretch(const Image& source, Image& dest, const Rect& rect, std::int64_t x_begin,
                 std::int64_t x_end)
      : source_(source),
        dest_(dest),
        count_(static_cast<int>(x_end - x_begin)),
        dest_x_(static_cast<int>(rect.left + x_begin)),
        source_x_(x_begin),
        columns_(static_cast<std::size_t>(count_)),
        same_values_(SamePixelValues(source, dest)),
        one_to_one_(source.width() == std::int64_t(rect.right) - rect.left),
        dest_bits_(BitsPerPixel(dest.format())),
        pixel_bytes_(static_cast<std::size_t>(dest_bits_ / 8)),
        span_(pixel_bytes_ * static_cast<std::size_t>(count_)),
        dest_offset_(pixel_bytes_ * static_cast<std::size_t>(dest_x_)),
        // For 1- and 4-bit pixels at 1:1: source and target pixels start at
        // the same bit within their bytes, so whole bytes can be copied.
        aligned_bits_(pixel_bytes_ == 0 &&
                      (x_begin * dest_bits_) % 8 == (std::int64_t(dest_x_) * dest_bits_) % 8) {
    const std::int64_t dw = std::int64_t(rect.right) - rect.left;
    for (int k = 0; k < count_; ++k)
      columns_[k] = static_cast<int>((x_begin + k) * source.width() / dw);
  }

  // Whether a target row can be copied from an earlier target row made from
  // the same source row.
  bool CopiesRows() const { return pixel_bytes_ > 0; }
  void CopyTargetRow(const std::uint8_t* from, std::uint8_t* to) const {
    std::memcpy(to + dest_offset_, from + dest_offset_, span_);
  }

  void StretchRow(const std::uint8_t* srow, std::uint8_t* drow) const {
    if (same_values_ && pixel_bytes_ > 0 && one_to_one_) {
      std::memcpy(drow + dest_offset_, srow + pixel_bytes_ * static_cast<std::size_t>(source_x_),
                  span_);
    } else if (same_values_ && pixel_bytes_ == 1) {
      for (int k = 0; k < count_; ++k) drow[dest_x_ + k] = srow[columns_[k]];
    } else if (same_values_ && pixel_bytes_ == 3) {
      std::uint8_t* out = drow + dest_offset_;
      for (int k = 0; k < count_; ++k, out += 3)
        std::memcpy(out, srow + 3 * std::size_t(columns_[k]), 3);
    } else if (same_values_ && one_to_one_ && aligned_bits_) {
      CopyAlignedBits(srow, drow);
    } else if (same_values_ && dest_bits_ == 4) {
      for (int k = 0; k < count_; ++k)
        pixels::WriteNibble(drow, dest_x_ + k, pixels::ReadNibble(srow, columns_[k]));
    } else if (same_values_) {
      for (int k = 0; k < count_; ++k)
        pixels::WriteMono(drow, dest_x_ + k, pixels::ReadMono(srow, columns_[k]));
    } else {
      ConvertRow(srow, drow);
    }
  }

 private:
  // Equal bit offsets within the byte: the pixels up to the first byte
  // boundary one by one, then whole bytes, then the rest one by one.
  void CopyAlignedBits(const std::uint8_t* srow, std::uint8_t* drow) const {
    const int per_byte = 8 / dest_bits_;
    int k = 0;
    for (; k < count_ && (dest_x_ + k) % per_byte != 0; ++k)
      dest_.write_pixel_(drow, dest_x_ + k, source_.read_pixel_(srow, columns_[k]));
    const int whole = (count_ - k) / per_byte;
    if (whole > 0) {
      std::memcpy(drow + (dest_x_ + k) / per_byte, srow + columns_[k] / per_byte,
                  static_cast<std::size_t>(whole));
      k += whole * per_byte;
    }
    for (; k < count_; ++k)
      dest_.write_pixel_(drow, dest_x_ + k, source_.read_pixel_(srow, columns_[k]));
  }

  // Pixels of other values: through their colour, matched to the target's
  // palette where it has one.
  void ConvertRow(const std::uint8_t* srow, std::uint8_t* drow) const {
    const bool source_rgb = source_.format() == ImageFormat::kRgb24;
    const bool dest_rgb = dest_.format() == ImageFormat::kRgb24;
    for (int k = 0; k < count_; ++k) {
      std::uint32_t value = source_.read_pixel_(srow, columns_[k]);
      ColourRGB colour = source_rgb ? value : source_.PaletteColour(value);
      dest_.write_pixel_(drow, dest_x_ + k,
                         dest_rgb ? colour : static_cast<std::uint32_t>(dest_.matcher_->Lookup(colour)));
    }
  }

  const Image& source_;
  Image& dest_;
  const int count_;
  const int dest_x_;
  const std::int64_t source_x_;
  std::vector<int> columns_;
  const bool same_values_;
  const bool one_to_one_;
  const int dest_bits_;
  // Bytes per pixel of byte-aligned targets (0 for 1- and 4-bit ones).
  const std::size_t pixel_bytes_;
  const std::size_t span_;
  const std::size_t dest_offset_;
  const bool aligned_bits_;
};

void StretchNearest(const Image& source, Image& dest, const Rect& rect) {
  if (source.empty() || dest.empty()) return;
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
  const std::int64_t sh = source.height();
  // The part of the rectangle that lies on the target, in rectangle
  // coordinates (0..dw, 0..dh).
  const std::int64_t x_begin = std::max<std::int64_t>(0, -std::int64_t(rect.left));
  const std::int64_t x_end = std::min<std::int64_t>(dw, std::int64_t(dest.width()) - rect.left);
  const std::int64_t y_begin = std::max<std::int64_t>(0, -std::int64_t(rect.top));
  const std::int64_t y_end = std::min<std::int64_t>(dh, std::int64_t(dest.height()) - rect.top);
  if (x_begin >= x_end || y_begin >= y_end) return;

  const NearestStretch stretch(source, dest, rect, x_begin, x_end);
  std::int64_t previous_sy = -1;
  const std::uint8_t* previous_row = nullptr;
  for (std::int64_t i = y_begin; i < y_end; ++i) {
    const int sy = static_cast<int>(i * sh / dh);
    std::uint8_t* drow = dest.ScanLine(static_cast<int>(rect.top + i));
    if (sy == previous_sy && stretch.CopiesRows()) {
      // A repeated source row gives the same target row as before.
      stretch.CopyTargetRow(previous_row, drow);
    } else {
      stretch.StretchRow(source.ScanLine(sy), drow);
    }
    previous_sy = sy;
    previous_row = drow;
  }
}

void Assign(Image& dest, const Image* source) {
  if (source == &dest) return;  // freeing first would lose the picture
  dest.FreeImage();
  if (!source || source->width() <= 0 || source->height() <= 0) return;
  // The resolution goes through whole dots per inch; setting it again
  // after NewImage keeps a source's 0 dpi instead of the screen's.
  const std::uint16_t xdpi = StorableDpi(source->XDpi());
  const std::uint16_t ydpi = StorableDpi(source->YDpi());
  dest.NewImage(source->width(), source->height(), source->format(), &source->palette(), xdpi,
                ydpi);
  dest.SetXDpi(xdpi);
  dest.SetYDpi(ydpi);
  std::memcpy(dest.Bits(), source->Bits(),
              static_cast<std::size_t>(source->height()) * static_cast<std::size_t>(source->row_bytes()));
}

void Assign(Image& dest, const Drawable& source) {
  dest.NewImage(source.width(), source.height(), ImageFormat::kRgb24, nullptr, 0, 0);
  Canvas canvas(dest);
  source.Draw(canvas, Rect{0, 0, dest.width(), dest.height()});
}

}  // namespace corvelle
