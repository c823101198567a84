/*
 * Reaches the clipboard only through Clipboard(), which fails with Error before touching Qt when
 * no QGuiApplication exists.
 */
#include "qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "qt/qt_image.h"

namespace corvelle {
namespace {

QClipboard& Clipboard() {
  if (!qGuiApp) throw Error("The clipboard needs a running Qt GUI application");
  return *QGuiApplication::clipboard();
}

}  // namespace

void CopyToClipboard(const Image& image) {
  // ToQImage would give a null QImage for an empty image, so it is refused first.
  if (image.empty()) throw ImageError("CopyBitmap: CreateBitmap failed");
  Clipboard().setImage(ToQImage(image));
}

void LoadFromClipboard(Image& image) {
  QImage picture = Clipboard().image();
  if (picture.isNull()) throw ImageError("Unknown clipboard format, 2");
  AssignFromQImage(image, picture);
}

}  // namespace corvelle
