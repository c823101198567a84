// Sets the image layer up once for the whole test program, without the
// codecs of support/image_layer_environment.cc: the registry tests here
// register formats of their own and rely on being first.
#include <gtest/gtest.h>

#include "image/registry.h"

namespace {

class ImageLayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { corvelle::InitializeImageLayer(); }
  void TearDown() override { corvelle::FinalizeImageLayer(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ImageLayerEnvironment);

}  // namespace
