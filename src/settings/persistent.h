// The three shapes of object that the XML serializer knows:
//   TPersistent  an object written through its published properties,
//   TCollection  an ordered set of items that all share one item class,
//   TList        an ordered list of objects of any classes.
// A class's published properties are its Q_PROPERTY declarations (see
// published_properties.h). These are plain containers: they know nothing of
// XML.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

namespace corvelle {

class TPersistent : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE explicit TPersistent(QObject* parent = nullptr);
};

// Items are created by the collection itself, as objects of its item class
// (a TPersistent class), and belong to it.
class TCollection : public TPersistent {
  Q_OBJECT

 public:
  Q_INVOKABLE explicit TCollection(QObject* parent = nullptr);
  explicit TCollection(const QMetaObject& item_class, QObject* parent = nullptr);
  ~TCollection() override;

  const QMetaObject* ItemClass() const { return item_class_; }
  // Sets the class of the items to come; throws Exception when `item_class`
  // is no TPersistent class or the collection already holds items.
  void SetItemClass(const QMetaObject& item_class);

  // Appends a new item of the item class and returns it.
  TPersistent& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TPersistent& Item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  void Clear() { items_.clear(); }

 private:
  const QMetaObject* item_class_ = nullptr;
  std::vector<std::unique_ptr<TPersistent>> items_;
};

// The list owns the objects added to it. Not a TPersistent: it has no
// properties of its own, only its entries.
class TList : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE explicit TList(QObject* parent = nullptr);
  ~TList() override;

  // Appends `object` and takes it over; returns it.
  QObject* Add(std::unique_ptr<QObject> object);
  int Count() const { return static_cast<int>(items_.size()); }
  QObject* Item(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<QObject>> items_;
};

}  // namespace corvelle
