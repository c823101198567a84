// Sets up the image layer with its codecs once for the whole test program.
// Linked into the test programs that read and write picture files.
#include <memory>

#include <gtest/gtest.h>

#include "codecs/codecs.h"

namespace corvelle {
namespace {

class ImageLayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { layer_ = std::make_unique<ImageLayer>(); }
  void TearDown() override { layer_.reset(); }

 private:
  std::unique_ptr<ImageLayer> layer_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ImageLayerEnvironment);

}  // namespace
}  // namespace corvelle
