#include "codecs/codecs.h"

#include "codecs/bmp_codec.h"
#include "codecs/jpeg_codec.h"
#include "image/registry.h"

namespace corvelle {

ImageLayer::ImageLayer() {
  InitializeImageLayer();
  // Each codec registers its extensions here, in this order.
  RegisterBmpCodec();
  RegisterJpegCodec();
}

ImageLayer::~ImageLayer() { FinalizeImageLayer(); }

}  // namespace corvelle
