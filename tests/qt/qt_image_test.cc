#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "image/test_codec.h"
#include "qt/clipboard.h"
#include "qt/frame_timer.h"
#include "qt/qt_image.h"
#include "support/error_of.h"

namespace corvelle {
namespace {

using test::ErrorOf;

// The clipboard and the timer need a running application; conversions do not.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "image_tests";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(argc, argv);
  return app;
}

ColourRGB FromQRgb(QRgb c) { return MakeColour(qRed(c), qGreen(c), qBlue(c)); }

// Every pixel of `image` has the colour that `q` shows.
void ExpectSamePixels(const Image& image, const QImage& q) {
  ASSERT_EQ(image.width(), q.width());
  ASSERT_EQ(image.height(), q.height());
  for (int y = 0; y < q.height(); ++y)
    for (int x = 0; x < q.width(); ++x)
      ASSERT_EQ(image.GetPixelColour(x, y), FromQRgb(q.pixel(x, y))) << x << "," << y;
}

QImage Pattern(QImage::Format format, int width, int height) {
  QImage q(width, height, format);
  if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
    q.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
    q.fill(0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) q.setPixel(x, y, (x * 3 + y) % 5 == 0 ? 1 : 0);
  } else if (format == QImage::Format_Indexed8) {
    q.setColorTable({qRgb(1, 2, 3), qRgb(40, 50, 60), qRgb(255, 128, 0)});
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) q.setPixel(x, y, static_cast<uint>((x + y) % 3));
  } else {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) q.setPixel(x, y, qRgb(x * 20, y * 30, 7));
  }
  return q;
}

TEST(QImageAdapter, FormatsPalettesAndPixels) {
  struct Case {
    QImage::Format format;
    ImageFormat expected;
    int colours;
  };
  const Case cases[] = {
      {QImage::Format_Mono, ImageFormat::kMono1, 2},
      {QImage::Format_MonoLSB, ImageFormat::kMono1, 2},
      {QImage::Format_Indexed8, ImageFormat::kPalette8, 3},
      {QImage::Format_Grayscale8, ImageFormat::kGray8, 256},
      {QImage::Format_RGB32, ImageFormat::kRgb24, 0},
      {QImage::Format_ARGB32, ImageFormat::kRgb24, 0},
      {QImage::Format_RGB888, ImageFormat::kRgb24, 0},
      {QImage::Format_RGB16, ImageFormat::kRgb24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    QImage q = Pattern(c.format, 11, 5);
    q.setDotsPerMeterX(2834);  // 71.98 dpi
    q.setDotsPerMeterY(11811);
    Image image;
    AssignFromQImage(image, q);
    EXPECT_EQ(image.format(), c.expected);
    EXPECT_EQ(image.palette().count, c.colours);
    EXPECT_EQ(image.XDpi(), 72);
    EXPECT_EQ(image.bitmap_info().header.x_pixels_per_metre, 2835);
    EXPECT_EQ(image.YDpi(), 300);
    ExpectSamePixels(image, q);
    if (c.expected == ImageFormat::kMono1) {  // the five unused bits stay clear
      for (int y = 0; y < 5; ++y) EXPECT_EQ(image.ScanLine(y)[1] & 0x1F, 0);
    }

    // And back: the same colours and resolution.
    QImage back = ToQImage(image);
    ExpectSamePixels(image, back);
    EXPECT_EQ(back.dotsPerMeterX(), 2835);
    EXPECT_EQ(back.dotsPerMeterY(), 11811);
  }
}

TEST(QImageAdapter, EdgeCases) {
  Image image;
  image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 0, 0);
  EXPECT_EQ(ErrorOf<ImageError>([&] { AssignFromQImage(image, QImage()); }), "Invalid bitmap");
  EXPECT_EQ(image.width(), 2);  // unchanged

  // No colour table: the indices are gray levels. A huge resolution is
  // unknown, so the screen's is taken. 7500 dots per metre are exactly
  // 190.5 dpi, which rounds to the even 190.
  QImage bare(3, 1, QImage::Format_Indexed8);
  bare.setColorCount(0);
  bare.fill(0);
  bare.scanLine(0)[2] = 77;
  bare.setDotsPerMeterX(3000000);
  bare.setDotsPerMeterY(7500);
  AssignFromQImage(image, bare);
  EXPECT_EQ(image.format(), ImageFormat::kGray8);
  EXPECT_EQ(image.GetPixelColour(2, 0), MakeColour(77, 77, 77));
  EXPECT_EQ(image.XDpi(), 96);
  EXPECT_EQ(image.YDpi(), 190);

  // Indices past the palette's count are black in the QImage too.
  Palette two{};
  two.count = 2;
  two.entries[1] = {255, 255, 255, 0};
  image.NewImage(3, 2, ImageFormat::kPalette4, &two, 0, 0);
  image.SetPixelIndex(0, 0, 1);
  image.SetPixelIndex(2, 1, 5);
  QImage q = ToQImage(image);
  EXPECT_EQ(q.format(), QImage::Format_Indexed8);
  EXPECT_EQ(q.colorCount(), 6);
  ExpectSamePixels(image, q);

  Image empty;
  EXPECT_TRUE(ToQImage(empty).isNull());
}

TEST(QImageAdapter, Clipboard) {
  App();
  Image image;
  image.NewImage(4, 3, ImageFormat::kRgb24, nullptr, 0, 0);
  image.Fill(0x204060);
  image.SetPixelColour(3, 2, 0xFF8000);
  CopyToClipboard(image);
  Image pasted;
  LoadFromClipboard(pasted);
  EXPECT_EQ(pasted.width(), 4);
  EXPECT_EQ(pasted.GetPixelColour(0, 0), 0x204060u);
  EXPECT_EQ(pasted.GetPixelColour(3, 2), 0xFF8000u);

  Image empty;
  EXPECT_EQ(ErrorOf<ImageError>([&] { CopyToClipboard(empty); }),
            "CopyBitmap: CreateBitmap failed");
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(ErrorOf<ImageError>([&] { LoadFromClipboard(pasted); }),
            "Unknown clipboard format, 2");
  EXPECT_EQ(pasted.width(), 4);
}

TEST(QtFrameTimer, AnimatesTheFrames) {
  App();
  AnimatedImage image;
  InstallQtFrameTimer(image);
  MemoryStream three(std::vector<std::uint8_t>{'T', 1, 2, 3});
  image.set_load_all_images(true);
  image.LoadFromStream(three, TestCodec());
  ASSERT_EQ(image.CurrentFrame(), 1);
  std::vector<int> shown;
  image.set_on_change([&](const AnimatedImage& sender) {
    shown.push_back(sender.picture().GetPixelIndex(0, 0));
  });
  image.SetAnimate(true);
  QElapsedTimer waited;
  waited.start();
  while (shown.size() < 4 && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  image.SetAnimate(false);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 4), (std::vector<int>{2, 3, 1, 2}));

  // Disabled, nothing advances any more.
  std::size_t count = shown.size();
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(shown.size(), count);
}

}  // namespace
}  // namespace corvelle
