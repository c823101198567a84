/*
 * Checks drawing onto a Canvas: placement and clipping, nearest-pixel stretching, conversion
 * between depths and palettes, drawing an image onto itself, and Assign between pictures. Number
 * fills a source with colours that encode each pixel's position, so any drawn pixel can be traced
 * back to its source. CountChanged then bounds the area that a draw changed. AnimatedImage wraps
 * an Image and calls an after-draw handler with itself. SolidPicture is a Drawable that is not an
 * Image, used to reach the drawing path of Assign.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "image/animated_image.h"
#include "image/draw.h"

namespace corvelle {
namespace {

// A source whose every pixel names its own position.
void Number(Image& image) {
  // Red is 1, so no pixel equals the white background or black; green and blue carry y and x,
  // which stay below 256 here.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.SetPixelColour(x, y, MakeColour(1, y, x));
}

// Which target pixels differ from the background colour.
int CountChanged(const Image& image, ColourRGB background, int& min_x, int& min_y,
                 int& max_x, int& max_y) {
  int changed = 0;
  // The minimum starts high and the maximum at -1, so the first changed pixel sets all four
  // bounds; with no change they are meaningless.
  min_x = min_y = 1 << 30;
  max_x = max_y = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.GetPixelColour(x, y) != background) {
        ++changed;
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
      }
  return changed;
}

TEST(CanvasDraw, PlacesAndClipsAtOwnSize) {
  Image source;
  source.NewImage(40, 30, ImageFormat::kRgb24, nullptr, 0, 0);
  Number(source);
  struct Case {
    int x, y;
    int changed, min_x, min_y, max_x, max_y;
  };
  // At (10, 15) the whole 40 x 30 source lands on 10..49 and 15..44. At (-5, -5) 35 x 25 is left,
  // and at (50, 50) 10 x 10. Offsets at or past either edge, up to near the int limits, change
  // nothing.
  const Case cases[] = {
      {10, 15, 40 * 30, 10, 15, 49, 44},
      {-5, -5, 35 * 25, 0, 0, 34, 24},
      {50, 50, 10 * 10, 50, 50, 59, 59},
      {60, 0, 0, 0, 0, 0, 0},
      {-40, 0, 0, 0, 0, 0, 0},
      {-2147483647, 0, 0, 0, 0, 0, 0},
      {2147483600, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Image target;
    target.NewImage(60, 60, ImageFormat::kRgb24, nullptr, 0, 0);
    target.Fill(0xFFFFFF);
    Canvas(target).Draw(c.x, c.y, source);
    int min_x, min_y, max_x, max_y;
    EXPECT_EQ(CountChanged(target, 0xFFFFFF, min_x, min_y, max_x, max_y), c.changed) << c.x;
    // The bounds mean nothing when no pixel changed.
    if (c.changed == 0) continue;
    EXPECT_EQ(min_x, c.min_x);
    EXPECT_EQ(min_y, c.min_y);
    EXPECT_EQ(max_x, c.max_x);
    EXPECT_EQ(max_y, c.max_y);
    // Every drawn pixel is the source pixel at the same offset.
    for (int y = min_y; y <= max_y; ++y)
      for (int x = min_x; x <= max_x; ++x)
        ASSERT_EQ(target.GetPixelColour(x, y), source.GetPixelColour(x - c.x, y - c.y));
  }
}

TEST(CanvasDraw, EmptyPictureDrawsNothing) {
  AnimatedImage empty;
  Image target;
  bool drawn = false;
  // The handler would set drawn if either draw of the empty picture reached the end of drawing.
  empty.set_on_after_draw([&](const AnimatedImage&) { drawn = true; });
  target.NewImage(4, 4, ImageFormat::kGray8, nullptr, 0, 0);
  target.Fill(0x808080);
  Canvas(target).Draw(0, 0, empty);
  Canvas(target).Draw(0, 0, empty.picture());
  EXPECT_FALSE(drawn);
  // Filling Gray8 with 0x808080 gives index 128, which the empty draws leave alone.
  EXPECT_EQ(target.GetPixelIndex(0, 0), 128);

  // An empty target takes nothing.
  Image source;
  source.NewImage(2, 2, ImageFormat::kGray8, nullptr, 0, 0);
  Image nothing;
  // Drawing onto an empty target neither fails nor gives it pixels.
  Canvas(nothing).Draw(0, 0, source);
  EXPECT_TRUE(nothing.empty());
}

TEST(Draw, NearestPixelStretch) {
  AnimatedImage picture;
  // The reference is taken before NewImage and is read afterwards, so picture() must return the
  // same Image each time.
  const Image& source = picture.picture();
  picture.picture().NewImage(3, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  Number(picture.picture());
  int calls = 0;
  picture.set_on_after_draw([&](const AnimatedImage& sender) {
    EXPECT_EQ(&sender, &picture);
    ++calls;
  });

  // Twice the size: every source pixel becomes a 2 x 2 block.
  Image target;
  target.NewImage(6, 4, ImageFormat::kRgb24, nullptr, 0, 0);
  Canvas canvas(target);
  // AnimatedImage::Draw stretches to the rectangle and then calls the handler once with itself as
  // sender.
  picture.Draw(canvas, Rect{0, 0, 6, 4});
  EXPECT_EQ(calls, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(target.GetPixelColour(x, y), source.GetPixelColour(x / 2, y / 2));
  // An inverted rectangle draws nothing, but the drawing still ends.
  picture.Draw(canvas, Rect{6, 0, 0, 4});
  EXPECT_EQ(calls, 2);

  // Shrinking: target pixel i takes source pixel floor(i * S / D).
  Image wide;
  wide.NewImage(7, 1, ImageFormat::kGray8, nullptr, 0, 0);
  for (int x = 0; x < 7; ++x) wide.SetPixelIndex(x, 0, static_cast<std::uint8_t>(10 * x));
  Image narrow;
  narrow.NewImage(3, 2, ImageFormat::kGray8, nullptr, 0, 0);
  // The one source row is stretched to two, so row 1 repeats row 0.
  StretchNearest(wide, narrow, Rect{0, 0, 3, 2});
  EXPECT_EQ(narrow.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(narrow.GetPixelIndex(1, 0), 20);  // 7 / 3 = 2
  EXPECT_EQ(narrow.GetPixelIndex(2, 0), 40);  // 14 / 3 = 4
  EXPECT_EQ(narrow.GetPixelIndex(2, 1), 40);

  // A stretched rectangle partly off the target keeps its scale.
  narrow.Fill(0xFFFFFF);
  // Target column 0 is column 7 of the 14-wide rectangle: 7 * 7 / 14 = 3, giving 30. Columns 1 and
  // 2 give 8 * 7 / 14 = 4 and 9 * 7 / 14 = 4. Row 1 lies below the rectangle and stays white.
  StretchNearest(wide, narrow, Rect{-7, 0, 7, 1});  // 14 wide: each pixel twice
  EXPECT_EQ(narrow.GetPixelIndex(0, 0), 30);
  EXPECT_EQ(narrow.GetPixelIndex(1, 0), 40);
  EXPECT_EQ(narrow.GetPixelIndex(2, 0), 40);
  EXPECT_EQ(narrow.GetPixelIndex(0, 1), 255);

  // An inverted or empty rectangle draws nothing.
  narrow.Fill(0xFFFFFF);
  StretchNearest(wide, narrow, Rect{3, 0, 0, 2});
  // A zero-width rectangle draws nothing, just as the inverted one above.
  StretchNearest(wide, narrow, Rect{0, 0, 0, 2});
  EXPECT_EQ(narrow.GetPixelIndex(0, 0), 255);
}

TEST(Draw, SubBytePixelsAndConversions) {
  // 4-bit to 4-bit with the same palette copies values at odd offsets.
  Image source;
  source.NewImage(5, 3, ImageFormat::kPalette4, nullptr, 0, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) source.SetPixelIndex(x, y, static_cast<std::uint8_t>(x + 5 * y));
  Image target;
  target.NewImage(9, 5, ImageFormat::kPalette4, nullptr, 0, 0);
  // At x = 3 every 4-bit pixel lands in the other half of its byte than in the source. The columns
  // on either side keep the zero of a new image.
  Canvas(target).Draw(3, 1, source);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target.GetPixelIndex(x + 3, y + 1), x + 5 * y);
  EXPECT_EQ(target.GetPixelIndex(2, 1), 0);
  EXPECT_EQ(target.GetPixelIndex(8, 1), 0);

  // Palette source onto a true-colour target takes the entries' colours.
  Image rgb;
  rgb.NewImage(5, 3, ImageFormat::kRgb24, nullptr, 0, 0);
  Canvas(rgb).Draw(0, 0, source);
  // A new Palette4 image holds index 0 everywhere, which is black; the pixel at (1, 1) holds 1 + 5
  // = 6.
  EXPECT_EQ(rgb.GetPixelColour(1, 1), MakeColour(170, 85, 0));  // index 6
  EXPECT_EQ(rgb.GetPixelColour(0, 0), 0u);

  // True colour onto a mono target takes the nearest entry.
  rgb.Fill(0xFFFFFF);
  rgb.SetPixelColour(2, 1, MakeColour(30, 30, 30));
  Image mono;
  mono.NewImage(5, 3, ImageFormat::kMono1, nullptr, 0, 0);
  // White maps to mono entry 1 and the dark gray to entry 0.
  Canvas(mono).Draw(0, 0, rgb);
  EXPECT_EQ(mono.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(mono.GetPixelIndex(2, 1), 0);

  // Same depth but another palette goes through the colours.
  Image gray;
  gray.NewImage(2, 1, ImageFormat::kGray8, nullptr, 0, 0);
  gray.SetPixelIndex(0, 0, 255);
  Image vga;
  vga.NewImage(2, 1, ImageFormat::kPalette8, nullptr, 0, 0);
  Canvas(vga).Draw(0, 0, gray);
  // White is also entry 31 of the 256-colour palette; the lower index wins the tie, as the matcher
  // test shows for black.
  EXPECT_EQ(vga.GetPixelIndex(0, 0), 15);
  EXPECT_EQ(vga.GetPixelIndex(1, 0), 0);
}

// Same-format copies at every bit offset, against a pixel-by-pixel model.
TEST(Draw, SameFormatCopyAtEveryOffset) {
  const ImageFormat formats[] = {ImageFormat::kMono1, ImageFormat::kGray4, ImageFormat::kPalette8,
                                 ImageFormat::kRgb24};
  const int widths[] = {1, 5, 8, 13, 24};
  // Negative offsets crop on the left, and 8 and its multiples keep mono bytes aligned. Offset 20
  // leaves one column in the 21-wide target, and width 24 always crops on the right.
  const int offsets[] = {-9, -8, -3, -1, 0, 1, 2, 3, 7, 8, 11, 20};
  // A fixed-seed linear congruential generator gives the same pixels on every run, so a failure
  // can be reproduced.
  std::uint32_t seed = 7;
  for (ImageFormat format : formats) {
    // The mask keeps each random value within the format's range: 2^bits - 1 for index formats and
    // 24 bits for RGB.
    const std::uint32_t mask = format == ImageFormat::kRgb24 ? 0xFFFFFF
                                : (1u << BitsPerPixel(format)) - 1;
    for (int width : widths) {
      Image source;
      source.NewImage(width, 2, format, nullptr, 0, 0);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
          seed = seed * 1103515245u + 12345u;
          if (format == ImageFormat::kRgb24)
            source.SetPixelColour(x, y, (seed >> 8) & mask);
          else
            source.SetPixelIndex(x, y, static_cast<std::uint8_t>((seed >> 16) & mask));
        }
      for (int offset : offsets) {
        Image target;
        target.NewImage(21, 3, format, nullptr, 0, 0);
        const ColourRGB background = format == ImageFormat::kMono1 ? 0xFFFFFF : 0x000000;
        target.Fill(background);
        Canvas(target).Draw(offset, 1, source);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 21; ++x) {
            // The model takes the source pixel at (x - offset, y - 1), or the background where
            // that falls outside the source.
            int sx = x - offset, sy = y - 1;
            ColourRGB expected = (sx >= 0 && sx < width && sy >= 0 && sy < 2)
                                     ? source.GetPixelColour(sx, sy)
                                     : background;
            ASSERT_EQ(target.GetPixelColour(x, y), expected)
                << FormatName(format) << " width " << width << " offset " << offset << " at "
                << x << "," << y;
          }
      }
    }
  }
}

TEST(Draw, OntoItself) {
  Image image;
  image.NewImage(4, 1, ImageFormat::kGray8, nullptr, 0, 0);
  for (int x = 0; x < 4; ++x) image.SetPixelIndex(x, 0, static_cast<std::uint8_t>(x + 1));
  // The result {1, 1, 2, 3} is what comes out when every source pixel is read before its target is
  // written, as a memmove does.
  Canvas(image).Draw(1, 0, image);
  const int expected[] = {1, 1, 2, 3};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), expected[x]);
}

// A picture that is no Image: it paints its size in one colour.
class SolidPicture : public Drawable {
 public:
  SolidPicture(int w, int h, ColourRGB colour) : w_(w), h_(h), colour_(colour) {}
  // Assign quotes this name when it refuses an Image below.
  std::string ClassName() const override { return "TSolidPicture"; }
  bool empty() const override { return w_ == 0; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  // Fills the rectangle as given, with no clipping to the target.
  void Draw(Canvas& canvas, const Rect& rect) const override {
    Image& target = canvas.target();
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) target.SetPixelColour(x, y, colour_);
  }

 private:
  int w_, h_;
  ColourRGB colour_;
};

TEST(Assign, CopiesPictureAndResolution) {
  Palette palette{};
  palette.count = 3;
  palette.entries[2] = {9, 8, 7, 0};
  Image source;
  source.NewImage(5, 4, ImageFormat::kPalette8, &palette, 0, 0);
  source.SetPixelIndex(4, 3, 2);
  // A Palette8 row of 5 pixels is padded to 8 bytes, so byte 7 is padding.
  source.ScanLine(0)[7] = 0x77;  // padding bytes are copied too
  // 2834 pixels per metre read as 71.98 dpi: whole dots per inch give 72.
  const_cast<BitmapInfoHeader&>(source.bitmap_info().header).x_pixels_per_metre = 2834;
  source.SetYDpi(0);

  Image target;
  target.NewImage(1, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  // Assign copies the format, the palette, the colour table and every byte of the pixel memory,
  // padding included, into memory of the target's own. The X resolution is rewritten from whole
  // dots per inch: 72 gives 2835.
  Assign(target, &source);
  EXPECT_EQ(target.width(), 5);
  EXPECT_EQ(target.height(), 4);
  EXPECT_EQ(target.format(), ImageFormat::kPalette8);
  EXPECT_EQ(target.palette().count, 3);
  EXPECT_EQ(target.palette().entries[2].red, 9);
  EXPECT_EQ(target.bitmap_info().colours[2].blue, 7);
  EXPECT_EQ(std::memcmp(target.Bits(), source.Bits(), 4 * 8), 0);
  EXPECT_EQ(target.bitmap_info().header.x_pixels_per_metre, 2835);
  EXPECT_EQ(target.XDpi(), 72);
  EXPECT_EQ(target.bitmap_info().header.y_pixels_per_metre, 0);  // 0 dpi stays 0
  EXPECT_NE(target.Bits(), source.Bits());

  // An animated image shows a copy; its own settings stay.
  AnimatedImage other;
  other.set_animation_interval(50);
  other.set_image_index(3);
  other.set_load_all_images(true);
  // AnimatedImage::Assign replaces only the picture, leaving interval, index and load flag as set.
  other.Assign(source);
  EXPECT_EQ(std::memcmp(other.picture().Bits(), source.Bits(), 4 * 8), 0);
  EXPECT_EQ(other.picture().XDpi(), 72);
  EXPECT_EQ(other.animation_interval(), 50u);
  EXPECT_EQ(other.image_index(), 3u);
  EXPECT_TRUE(other.load_all_images());

  // Self-assignment keeps the picture.
  Assign(target, &target);
  EXPECT_EQ(target.GetPixelIndex(4, 3), 2);
}

TEST(Assign, EmptySourceOrNoneEmpties) {
  Image empty, target;
  target.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  Assign(target, &empty);
  EXPECT_TRUE(target.empty());
  target.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  // Assigning no source empties the target like an empty source does.
  Assign(target, nullptr);
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(target.width(), 0);
}

TEST(Assign, OtherPicturesAreDrawnOnTrueColour) {
  SolidPicture solid(3, 2, 0x336699);
  Image target;
  target.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
  // A Drawable that is not an Image is drawn onto a new Rgb24 image of its size, at the default 96
  // dpi.
  Assign(target, solid);
  EXPECT_EQ(target.format(), ImageFormat::kRgb24);
  EXPECT_EQ(target.width(), 3);
  EXPECT_EQ(target.XDpi(), 96);
  EXPECT_EQ(target.GetPixelColour(2, 1), 0x336699u);

  Image image;
  image.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
  try {
    // The reverse direction is refused: a SolidPicture takes no Image, and the error names both
    // classes.
    solid.Assign(image);
    ADD_FAILURE();
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDibGraphic to a TSolidPicture");
  }
}

}  // namespace
}  // namespace corvelle
