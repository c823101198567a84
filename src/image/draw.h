// Drawing onto images and copying between them: the canvas of an image, the
// pictures that can be drawn on it, the nearest-pixel stretch that every
// image drawing goes through, and Assign, which makes one image a copy of
// another picture.
#pragma once

#include <string>

#include "image/image.h"

namespace corvelle {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class Canvas;

// Anything that can be drawn onto a canvas besides a plain Image (which the
// canvas draws itself): an animated image, or a picture of the caller's own.
class Drawable {
 public:
  virtual ~Drawable() = default;
  // The picture's kind, as messages name it.
  virtual std::string ClassName() const = 0;
  virtual bool empty() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Renders the whole picture into `rect` of the canvas's image.
  virtual void Draw(Canvas& canvas, const Rect& rect) const = 0;
  // Makes the picture a copy of `source`. A picture that holds no pixels of
  // its own refuses with ImageError "Cannot assign a TDibGraphic to a "
  // followed by its ClassName.
  virtual void Assign(const Image& source);
};

// The drawing surface of one image: whatever is drawn lands in its pixels.
// It holds only a reference, so it must not outlive the image.
class Canvas {
 public:
  explicit Canvas(Image& target) : target_(target) {}
  Image& target() const { return target_; }
  // Draws `picture` at its own size with its top-left corner at (x, y),
  // clipped to the target; an empty picture (or target) draws nothing.
  void Draw(int x, int y, const Image& picture);
  void Draw(int x, int y, const Drawable& picture);

 private:
  Image& target_;
};

// Nearest-pixel stretch of the whole of `source` into `rect` of `dest`,
// clipped to `dest`: target pixel i takes source pixel floor(i * S / D). Same
// format and palette copy pixel values; otherwise colours are converted
// (palette targets take the nearest entry). An empty or inverted rectangle
// draws nothing; `source` may be `dest` itself.
void StretchNearest(const Image& source, Image& dest, const Rect& rect);

// Makes `dest` a copy of `source` (null or an empty source empties `dest`):
// size, format, palette, pixels and resolution, the resolution through whole
// dots per inch (a source's 0 dpi stays 0; one beyond 65535 dpi becomes 0).
// Assigning an image to itself changes nothing.
void Assign(Image& dest, const Image* source);

// Makes `dest` a black Rgb24 image of the picture's size and draws the
// picture onto it.
void Assign(Image& dest, const Drawable& source);

}  // namespace corvelle
