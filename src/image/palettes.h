// The default palettes of the palette formats. They are built once when the
// image layer is set up and released when it is torn down; nothing else in
// the layer changes them, so images on different threads may read them.
#pragma once

namespace corvelle {

// Builds the five default palettes (a second call keeps the first set).
void BuildDefaultPalettes();
// Releases them; DefaultPalette fails until they are built again.
void ReleaseDefaultPalettes();

}  // namespace corvelle
