/*
 * Keeps a map from stored class names to meta-objects. RegisterClass admits a class only with an
 * argument-free invokable constructor and a free name; CreateInstance builds objects of the
 * classes that lookups return.
 */
#include "settings/class_registry.h"

#include <QMetaMethod>

#include <map>

#include "platform/errors.h"
#include "settings/persistent.h"

namespace corvelle {
namespace {

std::map<QString, const QMetaObject*>& Classes() {
  // Built on first use, so a RegisterClass call from another static initializer still finds the
  // map, with its two built-in entries.
  static std::map<QString, const QMetaObject*> classes = {
      {StoredClassName(ObjectList::staticMetaObject), &ObjectList::staticMetaObject},
      {StoredClassName(Collection::staticMetaObject), &Collection::staticMetaObject},
  };
  return classes;
}

bool HasDefaultConstructor(const QMetaObject& cls) {
  for (int i = 0; i < cls.constructorCount(); ++i) {
    if (cls.constructor(i).parameterCount() == 0) return true;
  }
  return false;
}

}  // namespace

QString StoredClassName(const QMetaObject& cls) {
  // Class infos are inherited: only a class's own declaration counts.
  const int stored = cls.indexOfClassInfo("StoredName");
  if (stored >= cls.classInfoOffset()) return QString::fromLatin1(cls.classInfo(stored).value());
  QString name = QString::fromLatin1(cls.className());
  qsizetype colon = name.lastIndexOf(QLatin1String("::"));
  // Without one the namespace is cut off: "ns::Photo" gives "Photo".
  return colon < 0 ? name : name.mid(colon + 2);
}

void RegisterClass(const QMetaObject& cls) {
  QString name = StoredClassName(cls);
  if (!HasDefaultConstructor(cls)) {
    throw Error("Class " + name.toStdString() + " cannot be created");
  }
  // emplace keeps an existing entry, so a second registration of the same meta-object is a no-op.
  auto [it, added] = Classes().emplace(name, &cls);
  if (!added && it->second != &cls) {
    throw Error("Another class named " + name.toStdString() + " is already registered");
  }
}

const QMetaObject* FindRegisteredClass(const QString& name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : it->second;
}

const QMetaObject& RegisteredClass(const QString& name) {
  const QMetaObject* cls = FindRegisteredClass(name);
  if (cls == nullptr) throw Error("Class " + name.toStdString() + " not found");
  return *cls;
}

std::unique_ptr<QObject> CreateInstance(const QMetaObject& cls) {
  std::unique_ptr<QObject> object(cls.newInstance());
  if (!object) {
    throw Error("Class " + StoredClassName(cls).toStdString() + " cannot be created");
  }
  return object;
}

}  // namespace corvelle
