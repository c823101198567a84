// Text between Qt and the album engine. The engine works on the bytes that
// file names and messages have here, the local 8-bit encoding (UTF-8 on this
// platform, whatever the locale); Qt holds text as QString. The window and
// the settings file convert through this one pair, so that a text survives
// the way from a field into config.xml and back unchanged.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace corvelle {

inline std::string LocalBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

inline QString LocalText(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace corvelle
