// The published properties of a class: its Q_PROPERTY declarations in
// declaration order, those of base classes first, without QObject's own
// objectName. Each property has a kind that decides how the XML serializer
// writes and reads it:
//   kInteger      int and the other integer types of up to 32 bits
//   kInt64        qint64 / long long, their unsigned forms and 64-bit long
//   kFloating     double, float
//   kCharacter    QChar, char16_t, char32_t
//   kString       QString
//   kVariant      QVariant
//   kEnumeration  enumerations declared with Q_ENUM, and bool (False/True)
//   kClass        pointers to QObject-derived classes
//   kNone         everything else (flags, lists, byte arrays, ...): neither
//                 written nor read
#pragma once

#include <QMetaObject>
#include <QMetaProperty>
#include <QString>

#include <vector>

namespace corvelle {

enum class PropertyKind {
  kNone,
  kInteger,
  kInt64,
  kFloating,
  kCharacter,
  kString,
  kVariant,
  kEnumeration,
  kClass,
};

struct PublishedProperty {
  QMetaProperty property;  // reads and writes the value
  PropertyKind kind;
  QString class_name;      // declared class, without namespace; kClass only

  QString Name() const { return QString::fromLatin1(property.name()); }
};

PropertyKind KindOf(const QMetaProperty& property);

std::vector<PublishedProperty> PublishedProperties(const QMetaObject& cls);

}  // namespace corvelle
