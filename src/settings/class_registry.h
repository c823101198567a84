// The class registry: the classes that a document may name, by class name:
// the item class of a collection, the classes of a list's entries and the
// declared class of an object property. A registered class must be creatable through a
// Q_INVOKABLE constructor that takes no arguments (a defaulted parent
// argument is fine). ObjectList and Collection are always registered.
//
// Names are the stored class names (see StoredClassName), since they also
// serve as XML element names.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

namespace corvelle {

// Adds `cls`; registering the same class again is harmless. Throws Error
// when the class cannot be created or another class already holds its name.
void RegisterClass(const QMetaObject& cls);
template <class T>
void RegisterClass() {
  RegisterClass(T::staticMetaObject);
}

// The class registered under `name`, or nullptr.
const QMetaObject* FindRegisteredClass(const QString& name);
// The class registered under `name`; throws Error("Class <name> not found").
const QMetaObject& RegisteredClass(const QString& name);

// The name a class has in stored documents: its Q_CLASSINFO("StoredName",
// ...) when it declares one (classes renamed in C++ keep the name that files
// already carry), else the class name without its namespace qualification.
QString StoredClassName(const QMetaObject& cls);

// A new object of `cls` made by its argument-free invokable constructor;
// throws Error when the class has none.
std::unique_ptr<QObject> CreateInstance(const QMetaObject& cls);

}  // namespace corvelle
