// The three shapes of object that the XML serializer knows:
//   Persistent  an object written through its published properties,
//   Collection  an ordered set of items that all share one item class,
//   ObjectList        an ordered list of objects of any classes.
// A class's published properties are its Q_PROPERTY declarations (see
// published_properties.h). These are plain containers: they know nothing of
// XML.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

namespace corvelle {

class Persistent : public QObject {
  Q_OBJECT
  Q_CLASSINFO("StoredName", "TPersistent")

 public:
  Q_INVOKABLE explicit Persistent(QObject* parent = nullptr);
};

// Items are created by the collection itself, as objects of its item class
// (a Persistent class), and belong to it.
class Collection : public Persistent {
  Q_OBJECT
  Q_CLASSINFO("StoredName", "TCollection")

 public:
  Q_INVOKABLE explicit Collection(QObject* parent = nullptr);
  explicit Collection(const QMetaObject& item_class, QObject* parent = nullptr);
  ~Collection() override;

  const QMetaObject* ItemClass() const { return item_class_; }
  // Sets the class of the items to come; throws Error when `item_class`
  // is no Persistent class or the collection already holds items.
  void SetItemClass(const QMetaObject& item_class);

  // Appends a new item of the item class and returns it.
  Persistent& Add();
  int count() const { return static_cast<int>(items_.size()); }
  Persistent& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  void Clear() { items_.clear(); }

 private:
  const QMetaObject* item_class_ = nullptr;
  std::vector<std::unique_ptr<Persistent>> items_;
};

// The list owns the objects added to it. Not a Persistent: it has no
// properties of its own, only its entries.
class ObjectList : public QObject {
  Q_OBJECT
  Q_CLASSINFO("StoredName", "TList")

 public:
  Q_INVOKABLE explicit ObjectList(QObject* parent = nullptr);
  ~ObjectList() override;

  // Appends `object` and takes it over; returns it.
  QObject* Add(std::unique_ptr<QObject> object);
  int count() const { return static_cast<int>(items_.size()); }
  QObject* Item(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<QObject>> items_;
};

}  // namespace corvelle
