#include "settings/persistent.h"

#include "platform/errors.h"
#include "settings/class_registry.h"

namespace corvelle {

TPersistent::TPersistent(QObject* parent) : QObject(parent) {}

TCollection::TCollection(QObject* parent) : TPersistent(parent) {}

TCollection::TCollection(const QMetaObject& item_class, QObject* parent) : TPersistent(parent) {
  SetItemClass(item_class);
}

TCollection::~TCollection() = default;

void TCollection::SetItemClass(const QMetaObject& item_class) {
  if (!item_class.inherits(&TPersistent::staticMetaObject)) {
    throw Exception("Class " + ShortClassName(item_class).toStdString() +
                    " cannot be the item class of a collection");
  }
  if (!items_.empty() && &item_class != item_class_) {
    throw Exception("The item class of a collection that holds items cannot change");
  }
  item_class_ = &item_class;
}

TPersistent& TCollection::Add() {
  if (item_class_ == nullptr) throw Exception("The collection has no item class");
  std::unique_ptr<QObject> object = CreateInstance(*item_class_);
  // SetItemClass admits only TPersistent classes, so the cast holds.
  items_.emplace_back(static_cast<TPersistent*>(object.release()));
  return *items_.back();
}

TList::TList(QObject* parent) : QObject(parent) {}

TList::~TList() = default;

QObject* TList::Add(std::unique_ptr<QObject> object) {
  items_.push_back(std::move(object));
  return items_.back().get();
}

}  // namespace corvelle
