/*
 * Tests AnimatedImage: reading every image of a multi-image stream as frames, moving between
 * frames by hand and on timer ticks, keeping the Animate setting across successful and failed
 * loads, and stopping the timer on destruction. FakeTimer stands in for the frame timer and
 * records the interval and on state the image gives it; it never ticks, so the tests call
 * FrameTimerTick themselves. Frames are numbered from 1.
 */
#include "image/animated_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image/draw.h"
#include "image/registry.h"
#include "image/stream.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "test_codec.h"

namespace corvelle {
namespace {

using test::ErrorOf;

// Keeps the last interval and enabled state it was given, for the tests to read.
class FakeTimer : public FrameTimer {
 public:
  void SetInterval(int milliseconds) override { interval = milliseconds; }
  void SetEnabled(bool value) override { enabled = value; }
  bool Enabled() const override { return enabled; }
  int interval = 0;
  bool enabled = false;
};

TEST(Frames, LoadAllImagesAndCurrentFrame) {
  const TestCodec codec;
  AnimatedImage image;
  auto timer = std::make_unique<FakeTimer>();
  FakeTimer& fake = *timer;
  image.SetFrameTimer(std::move(timer));
  image.set_animation_interval(40);
  image.SetAnimate(true);
  // Animate is on, but with no frames the timer stays off.
  EXPECT_FALSE(fake.enabled);  // no frames yet

  // As the checks below show, each byte after the 'T' gives one image, with that byte as its pixel
  // index at (0,0).
  MemoryStream three(std::vector<std::uint8_t>{'T', 7, 8, 9});
  image.set_load_all_images(true);
  image.LoadFromStream(three, codec);
  EXPECT_EQ(image.frame_count(), 3);
  EXPECT_EQ(image.CurrentFrame(), 1);
  EXPECT_EQ(image.picture().GetPixelIndex(0, 0), 7);
  EXPECT_TRUE(image.Animate());  // restored after the load
  EXPECT_TRUE(fake.enabled);
  // The image's own setting of 40 does not hold: frame 1 sets 70, and frame 2 later sets 80.
  EXPECT_EQ(fake.interval, 70);  // each frame brings its own interval

  int changes = 0;
  image.set_on_change([&](const AnimatedImage& sender) {
    EXPECT_EQ(&sender, &image);
    ++changes;
  });
  // Each change of frame, by SetCurrentFrame or by a tick, calls on_change once: one set and two
  // ticks give 3.
  image.SetCurrentFrame(3);
  EXPECT_EQ(image.picture().GetPixelIndex(0, 0), 9);
  image.FrameTimerTick();  // the last frame wraps to the first
  EXPECT_EQ(image.CurrentFrame(), 1);
  EXPECT_EQ(image.picture().GetPixelIndex(0, 0), 7);
  image.FrameTimerTick();
  EXPECT_EQ(image.CurrentFrame(), 2);
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(fake.enabled);
  EXPECT_EQ(fake.interval, 80);
  // Only frames 1 to 3 exist; any other number throws and leaves the current frame at 2.
  for (int n : {0, 4, -1})
    EXPECT_EQ(ErrorOf<ImageError>([&] { image.SetCurrentFrame(n); }),
              "Frame " + std::to_string(n) + " does not exist");
  EXPECT_EQ(image.CurrentFrame(), 2);

  // A single-image stream is read normally and clears LoadAllImages.
  AnimatedImage single;
  MemoryStream one(std::vector<std::uint8_t>{'T', 5});
  single.set_load_all_images(true);
  single.LoadFromStream(one, codec);
  EXPECT_FALSE(single.load_all_images());
  EXPECT_EQ(single.frame_count(), 0);
  EXPECT_EQ(single.picture().GetPixelIndex(0, 0), 5);
  EXPECT_EQ(single.animation_interval(), 50u);  // the image's own

  // ImageIndex picks the image of a plain load.
  AnimatedImage second;
  second.set_image_index(2);
  // The first load left the stream at its end, so it is rewound before being read again.
  three.SetPosition(0);
  second.LoadFromStream(three, codec);
  EXPECT_EQ(second.picture().GetPixelIndex(0, 0), 8);

  AnimatedImage no_frames;
  EXPECT_EQ(ErrorOf<ImageError>([&] { no_frames.SetCurrentFrame(1); }),
            "Frame 1 does not exist");
  EXPECT_EQ(ErrorOf<ImageError>([&] { codec.Append(image.picture(), three, {}); }),
            "The TTestGraphic format does not support multiple images");
}

// A load that throws keeps Animate on and the timer running; turning Animate off afterwards still
// stops the timer. The 'X' stream is one the codec rejects.
TEST(Frames, FailedLoadRestoresAnimate) {
  const TestCodec codec;
  AnimatedImage image;
  auto timer = std::make_unique<FakeTimer>();
  FakeTimer& fake = *timer;
  image.SetFrameTimer(std::move(timer));
  MemoryStream two(std::vector<std::uint8_t>{'T', 1, 2});
  image.set_load_all_images(true);
  image.LoadFromStream(two, codec);
  image.SetAnimate(true);
  ASSERT_TRUE(fake.enabled);
  MemoryStream broken(std::vector<std::uint8_t>{'X', 1, 2});
  image.set_load_all_images(false);
  EXPECT_THROW(image.LoadFromStream(broken, codec), ImageError);
  EXPECT_TRUE(image.Animate());
  EXPECT_TRUE(fake.enabled);
  image.SetAnimate(false);
  EXPECT_FALSE(fake.enabled);
}

TEST(AnimatedImage, LoadsAFileWithTheCodecOfItsExtension) {
  // The registered "TST" matches the lower-case ".tst" file; ".gif", which nothing registered, is
  // refused with an ImageError.
  RegisterCodec("TST", "Test pictures", std::make_shared<TestCodec>());
  test::TempDir dir;
  test::WriteFile(dir / "two.tst", std::string("T\x03\x04", 3));
  AnimatedImage image;
  image.LoadFromFile(dir / "two.tst");
  EXPECT_EQ(image.picture().GetPixelIndex(0, 0), 3);
  EXPECT_EQ(image.frame_count(), 0);
  image.set_load_all_images(true);
  image.LoadFromFile(dir / "two.tst");
  EXPECT_EQ(image.frame_count(), 2);
  EXPECT_EQ(ErrorOf<ImageError>([&] { image.LoadFromFile(dir / "two.gif"); }),
            "Graphic files of .gif format are not supported or not registered");
}

// Watched marks any call that turns the timer off. The flag is reset after setup, so only a call
// made while the image is destroyed sets it.
TEST(AnimatedImage, DestroyedWhileAnimatingStopsItsTimer) {
  struct Watched : FakeTimer {
    bool* stopped;
    explicit Watched(bool* flag) : stopped(flag) {}
    void SetEnabled(bool value) override {
      FakeTimer::SetEnabled(value);
      if (!value) *stopped = true;
    }
  };
  bool stopped = false;
  {
    const TestCodec codec;
    AnimatedImage image;
    image.SetFrameTimer(std::make_unique<Watched>(&stopped));
    MemoryStream two(std::vector<std::uint8_t>{'T', 1, 2});
    image.set_load_all_images(true);
    image.LoadFromStream(two, codec);
    image.SetAnimate(true);
    stopped = false;
  }
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace corvelle
