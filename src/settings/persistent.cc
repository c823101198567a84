/*
 * Builds the object shapes the serializer fills: a Collection creates its items from the item
 * class through CreateInstance and owns them, and an ObjectList owns whatever objects it is
 * handed.
 */
#include "settings/persistent.h"

#include "platform/errors.h"
#include "settings/class_registry.h"

namespace corvelle {

Persistent::Persistent(QObject* parent) : QObject(parent) {}

Collection::Collection(QObject* parent) : Persistent(parent) {}

Collection::Collection(const QMetaObject& item_class, QObject* parent) : Persistent(parent) {
  SetItemClass(item_class);
}

Collection::~Collection() = default;

void Collection::SetItemClass(const QMetaObject& item_class) {
  if (!item_class.inherits(&Persistent::staticMetaObject)) {
    throw Error("Class " + StoredClassName(item_class).toStdString() +
                    " cannot be the item class of a collection");
  }
  // Setting the same class again is allowed while items exist; only a change would mix classes.
  if (!items_.empty() && &item_class != item_class_) {
    throw Error("The item class of a collection that holds items cannot change");
  }
  item_class_ = &item_class;
}

Persistent& Collection::Add() {
  if (item_class_ == nullptr) throw Error("The collection has no item class");
  // If creation throws, nothing is appended.
  std::unique_ptr<QObject> object = CreateInstance(*item_class_);
  // SetItemClass admits only Persistent classes, so the cast holds.
  items_.emplace_back(static_cast<Persistent*>(object.release()));
  return *items_.back();
}

ObjectList::ObjectList(QObject* parent) : QObject(parent) {}

ObjectList::~ObjectList() = default;

// The pointer returned stays owned by the list and lives until Clear or the list's destruction.
QObject* ObjectList::Add(std::unique_ptr<QObject> object) {
  items_.push_back(std::move(object));
  return items_.back().get();
}

}  // namespace corvelle
