// Readable failure messages for Qt values, and a fresh temporary folder per
// test that also names its files as the settings code takes them: QString.
#pragma once

#include <QString>
#include <QVariant>

#include <ostream>
#include <string>

#include "support/temp_dir.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) {
  *out << value.metaType().name() << ' ' << '"' << value.toString().toStdString() << '"';
}

namespace corvelle {

class TempDir : public test::TempDir {
 public:
  QString File(const std::string& name) const { return QString::fromStdString(*this / name); }
};

}  // namespace corvelle
