// The sizing rules of the crop thumbnails and the web copies, and the
// framing that a 2x thumbnail shares with its 1x one. The box rule is the
// creator's, tested with it.
#include "thumbs/fitting.h"

#include <optional>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

std::string Describe(std::optional<PictureSize> size) {
  return size ? std::to_string(size->width) + " x " + std::to_string(size->height) : "none";
}

TEST(Fitting, TheCropRuleCoversTheBoxRoundingAsTheBoxRuleDoes) {
  struct Case {
    PictureSize picture;
    PictureSize box;
    bool enlarge;
    std::optional<PictureSize> scaled;
  };
  const Case cases[] = {
      {{400, 300}, {120, 120}, false, PictureSize{160, 120}},  // the height decides
      {{300, 400}, {120, 120}, false, PictureSize{120, 160}},  // the width decides
      {{400, 300}, {200, 100}, false, PictureSize{200, 150}},  // a wide box
      {{301, 100}, {50, 50}, false, PictureSize{150, 50}},     // 150.5: halves to even
      {{303, 100}, {50, 50}, false, PictureSize{152, 50}},     // 151.5
      {{53, 50}, {50, 50}, false, PictureSize{53, 50}},        // already covers: scale 1
      {{400, 49}, {50, 50}, false, std::nullopt},              // too low: shown at its own size
      {{30, 20}, {60, 60}, false, std::nullopt},
      {{30, 20}, {60, 60}, true, PictureSize{90, 60}},
      {{4000, 3}, {60, 60}, true, PictureSize{80000, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.picture) + " in " + Describe(c.box));
    EXPECT_EQ(Describe(CropFitSize(c.picture, c.box, c.enlarge)), Describe(c.scaled));
  }
}

TEST(Fitting, AWebCopyKeepsItsLongerSideWithinTheLimit) {
  struct Case {
    PictureSize picture;
    int longest;
    PictureSize scaled;
  };
  const Case cases[] = {
      {{4000, 3000}, 1600, {1600, 1200}},  // landscape
      {{3000, 4000}, 1600, {1200, 1600}},  // portrait
      {{2000, 2000}, 1600, {1600, 1600}},
      {{1200, 800}, 1600, {1200, 800}},  // smaller: never enlarged
      {{1600, 900}, 1600, {1600, 900}},  // exactly at the limit
      {{201, 101}, 200, {200, 100}},     // 100.497
      {{10000, 3}, 1600, {1600, 1}},     // a side that would round to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.picture));
    EXPECT_EQ(Describe(LongestSideFitSize(c.picture, c.longest)), Describe(c.scaled));
  }
}

// Centring truncates toward zero, so an overflowing side loses its odd
// row or column at the far edge; a 2x framing doubles every number, so it
// shows the same part of the picture even where the rules at twice the box
// would round otherwise.
TEST(Fitting, FramingCentresAndDoubles) {
  struct Case {
    PictureSize picture;
    PictureSize box;
    ThumbnailFit fit;
    bool enlarge;
    std::optional<PictureSize> scaled;
    int left;
    int top;
  };
  const Case cases[] = {
      {{53, 50}, {50, 50}, ThumbnailFit::kCrop, false, PictureSize{53, 50}, -1, 0},
      {{51, 50}, {50, 50}, ThumbnailFit::kCrop, false, PictureSize{51, 50}, 0, 0},
      {{50, 53}, {50, 50}, ThumbnailFit::kCrop, false, PictureSize{50, 53}, 0, -1},
      {{30, 20}, {60, 60}, ThumbnailFit::kCrop, false, std::nullopt, 15, 20},
      {{200, 150}, {60, 60}, ThumbnailFit::kBox, false, PictureSize{60, 44}, 0, 8},
      // 45 x 29.75: 30 rows at the top; the box rule at 90 x 62 would give
      // 90 x 60 one row lower.
      {{301, 199}, {45, 31}, ThumbnailFit::kBox, false, PictureSize{45, 30}, 0, 0},
      {{1000, 5}, {60, 60}, ThumbnailFit::kBox, false, PictureSize{60, 1}, 0, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.picture) + " in " + Describe(c.box));
    const Framing framing = FrameInBox(c.picture, c.box, c.fit, c.enlarge);
    EXPECT_EQ(Describe(framing.scaled), Describe(c.scaled));
    EXPECT_EQ(framing.left, c.left);
    EXPECT_EQ(framing.top, c.top);
    const Framing doubled = Doubled(framing, c.picture);
    const PictureSize shown = c.scaled.value_or(c.picture);
    EXPECT_EQ(Describe(doubled.box), Describe(PictureSize{2 * c.box.width, 2 * c.box.height}));
    EXPECT_EQ(Describe(doubled.scaled), Describe(PictureSize{2 * shown.width, 2 * shown.height}));
    EXPECT_EQ(doubled.left, 2 * c.left);
    EXPECT_EQ(doubled.top, 2 * c.top);
  }
}

}  // namespace
}  // namespace corvelle
