#include "codecs/codecs.h"

#include "codecs/jpeg_graphic.h"
#include "image/registry.h"

namespace corvelle {

ImageLayer::ImageLayer() {
  InitializeImageLayer();
  // Each codec registers its extensions here, in this order.
  RegisterJpegGraphic();
}

ImageLayer::~ImageLayer() { FinalizeImageLayer(); }

}  // namespace corvelle
