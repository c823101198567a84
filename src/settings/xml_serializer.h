// Writes an object's published properties as an XML document and creates
// objects from such documents.
//
// A document has the declaration <?xml version="1.0"?>, the document element
// "root" and inside it one element for the object, named after its class.
// Inside an object's element:
//   - a Collection has the attribute ItemClass and one element per item,
//     named after the item class, holding the item's properties;
//   - a ObjectList has one element per entry, named after the entry's own class;
//   - any other object has one element per published property, in property
//     order: the value as text for value kinds, a nested object element for
//     an object property that holds a Persistent or a ObjectList.
//
// Reading is lenient about layout: the first element inside the document
// element is the object whatever its name, each property comes from the first
// child element of the property's name (case-sensitive, a namespace prefix
// allowed), missing elements leave the property as it is and unknown
// elements are ignored. Numbers that do not convert become 0; characters that
// do not convert stay unchanged; an enumeration is set only from a non-empty
// member name. Errors throw Error: a document that is not well-formed, a
// property element holding more than text ("Element does not contain a
// single text node"), an enumeration name that is no member, a class that the
// class registry does not hold, a file larger than 1 MiB (refused unread).
// Reading takes time in proportion to the file's size.
#pragma once

#include <QDomElement>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

namespace corvelle {

// Writes a new document for `object` to `file_name`, replacing an existing
// file only once the new one is complete on disk. Throws FileError
// naming the file when it cannot be written; the old file then stays.
void SaveObjectToXmlFile(const QObject& object, const QString& file_name);

// Parses `file_name` and returns a new object of `cls` filled from it.
std::unique_ptr<QObject> LoadObjectFromXmlFile(const QMetaObject& cls, const QString& file_name);
template <class T>
std::unique_ptr<T> LoadObjectFromXmlFile(const QString& file_name) {
  // ReadObjectNode creates an object of exactly the class given.
  return std::unique_ptr<T>(
      static_cast<T*>(LoadObjectFromXmlFile(T::staticMetaObject, file_name).release()));
}

// Appends the element for `object` (none when it is null) under `parent`.
void WriteObjectNode(const QObject* object, const QString& node_name, QDomElement& parent);

// Creates an object of `cls` from the element `node`.
std::unique_ptr<QObject> ReadObjectNode(const QMetaObject& cls, const QDomElement& node);

// Sets the published properties of `object` from the children of `node`.
void ReadProperties(QObject& object, const QDomElement& node);

}  // namespace corvelle
