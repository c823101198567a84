/*
 * Maps each Qt meta-property to the kind the serializer works with. It also lists a class's
 * properties, leaving out QObject's own, with each one's kind and, for object properties, the
 * stored class name. KindOf checks enum status first, then the meta-type id, and last whether the
 * type points to a QObject subclass.
 */
#include "settings/published_properties.h"

#include <QObject>

#include "settings/class_registry.h"

namespace corvelle {

PropertyKind KindOf(const QMetaProperty& property) {
  if (property.isEnumType()) {
    // Flag types are enum types too, so they are caught here and get kNone.
    return property.isFlagType() ? PropertyKind::kNone : PropertyKind::kEnumeration;
  }
  QMetaType type = property.metaType();
  switch (type.id()) {
    case QMetaType::Bool:
      return PropertyKind::kEnumeration;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
      return PropertyKind::kInteger;
    case QMetaType::Long:
    case QMetaType::ULong:
      // long is 64 bits on most 64-bit Unix systems but 32 bits on Windows, so its kind follows
      // the build.
      return sizeof(long) > 4 ? PropertyKind::kInt64 : PropertyKind::kInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return PropertyKind::kInt64;
    case QMetaType::Double:
    case QMetaType::Float:
      return PropertyKind::kFloating;
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
      return PropertyKind::kCharacter;
    case QMetaType::QString:
      return PropertyKind::kString;
    case QMetaType::QVariant:
      return PropertyKind::kVariant;
    default:
      break;
  }
  // Both tests are needed, because the meta object found here is what StoredClassName receives in
  // PublishedProperties.
  if ((type.flags() & QMetaType::PointerToQObject) && type.metaObject() != nullptr) {
    return PropertyKind::kClass;
  }
  return PropertyKind::kNone;
}

std::vector<PublishedProperty> PublishedProperties(const QMetaObject& cls) {
  std::vector<PublishedProperty> properties;
  // Qt numbers properties base classes first, each class in declaration
  // order; QObject's own come first and are skipped.
  for (int i = QObject::staticMetaObject.propertyCount(); i < cls.propertyCount(); ++i) {
    QMetaProperty property = cls.property(i);
    PropertyKind kind = KindOf(property);
    QString class_name;
    if (kind == PropertyKind::kClass) class_name = StoredClassName(*property.metaType().metaObject());
    properties.push_back({property, kind, class_name});
  }
  return properties;
}

}  // namespace corvelle
