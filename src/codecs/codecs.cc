#include "codecs/codecs.h"

#include "image/registry.h"

namespace corvelle {

ImageLayer::ImageLayer() {
  InitializeImageLayer();
  // Each codec registers its extensions here, in this order.
}

ImageLayer::~ImageLayer() { FinalizeImageLayer(); }

}  // namespace corvelle
