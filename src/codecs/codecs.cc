/*
 * Builds the image layer by initializing it and then registering each codec in a fixed order, and
 * finalizes the layer when the ImageLayer is destroyed.
 */
#include "codecs/codecs.h"

#include "codecs/bmp_codec.h"
#include "codecs/gif_codec.h"
#include "codecs/heif_codec.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "image/registry.h"

namespace corvelle {

ImageLayer::ImageLayer() {
  InitializeImageLayer();
  // Each codec registers its extensions here, in this order.
  RegisterBmpCodec();
  RegisterJpegCodec();
  RegisterPngCodec();
  RegisterWebpCodec();
  RegisterGifCodec();
  RegisterTiffCodec();
  RegisterHeifCodec();
}

// Finalizing here pairs with the constructor's InitializeImageLayer call.
ImageLayer::~ImageLayer() { FinalizeImageLayer(); }

}  // namespace corvelle
