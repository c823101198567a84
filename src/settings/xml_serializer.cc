/*
 * Converts objects to and from XML through their published properties. Saving builds a DOM under a
 * root element with WriteObject, which recurses into collections, object lists and object-valued
 * properties; it then hands the DOM to XmlDocumentBytes and replaces the file. Loading reads the
 * bytes up to a size cap, runs a streaming depth check and builds the DOM. ReadObject then creates
 * the object and recurses the same three ways, with ReadObjectProperties matching child elements
 * to properties in one pass. Each recursive step carries a depth counter checked against
 * kMaxObjectNesting, and every error goes through Fail, which throws Error.
 */
#include "settings/xml_serializer.h"

#include <QDomDocument>
#include <QHash>
#include <QFile>
#include <QMetaEnum>
#include <QVariant>
#include <QXmlStreamReader>

#include <charconv>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"
#include "settings/class_registry.h"
#include "settings/persistent.h"
#include "settings/published_properties.h"
#include "settings/xml_writer.h"

namespace corvelle {
namespace {

// Object graphs deeper than this are taken for a cycle when writing and for
// a broken document when reading; both would otherwise exhaust the stack.
constexpr int kMaxObjectNesting = 256;
// Documents nested deeper than this are refused before the DOM is built.
constexpr int kMaxDocumentDepth = 1000;
// Files larger than this are refused unread: a settings file is a few hundred
// bytes, and building the DOM of a huge one would keep the window waiting.
constexpr qsizetype kMaxDocumentBytes = qsizetype{1} << 20;

// Parse, value and nesting failures all end here, so they surface as Error with the message
// converted to UTF-8 by toStdString.
[[noreturn]] void Fail(const QString& message) { throw Error(message.toStdString()); }

// The outermost object has depth 0 and each nested element adds one. Depth 256 is still accepted;
// the first call with 257 throws.
void CheckObjectNesting(int depth) {
  if (depth > kMaxObjectNesting) {
    Fail(QStringLiteral("Objects are nested more than %1 levels deep").arg(kMaxObjectNesting));
  }
}

// Encodes the name in QFile's local file-name encoding, so File receives bytes the platform can
// open.
std::string FileSystemName(const QString& file_name) { return QFile::encodeName(file_name).toStdString(); }

// Lists only the unsigned integer ids; QMetaType::Char counts as signed here.
bool IsUnsigned(QMetaType type) {
  switch (type.id()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// ---- Value kinds as text --------------------------------------------------

template <class Number>
QString ShortestText(Number value) {
  // 64 bytes exceed the shortest round-trip form of any double, so to_chars cannot run out of room
  // and result.ptr marks the end of the text.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString CharacterText(const QVariant& value, QMetaType type) {
  switch (type.id()) {
    case QMetaType::Char32: {
      char32_t c = value.value<char32_t>();
      // A zero character maps to empty text. When read back, empty text becomes an invalid value,
      // so the property stays unchanged.
      return c == 0 ? QString() : QString::fromUcs4(&c, 1);
    }
    case QMetaType::Char16: {
      char16_t c = value.value<char16_t>();
      return c == 0 ? QString() : QString(QChar(c));
    }
    default: {
      QChar c = value.value<QChar>();
      return c.isNull() ? QString() : QString(c);
    }
  }
}

QString EnumerationText(const QVariant& value, const QMetaProperty& property) {
  if (property.metaType().id() == QMetaType::Bool) {
    // bool is written as a member name so that it reads back through EnumerationValue.
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  }
  // A value that is no member has no name; it is written as empty text.
  return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
}

QString ValueText(const QObject& object, const PublishedProperty& published) {
  const QMetaProperty& property = published.property;
  QVariant value = property.read(&object);
  QMetaType type = property.metaType();
  switch (published.kind) {
    case PropertyKind::kInteger:
    case PropertyKind::kInt64:
      // Unsigned types go through toULongLong so that a quint64 of 18446744073709551615 is written
      // whole instead of wrapping to a negative number.
      return IsUnsigned(type) ? QString::number(value.toULongLong()) : QString::number(value.toLongLong());
    case PropertyKind::kFloating:
      // A float is formatted as a float, so 0.1f is written as "0.1"; widened to double it would
      // come out as 0.10000000149011612.
      return type.id() == QMetaType::Float ? ShortestText(value.toFloat()) : ShortestText(value.toDouble());
    case PropertyKind::kCharacter:
      return CharacterText(value, type);
    case PropertyKind::kString:
    case PropertyKind::kVariant:
      // A QVariant property is written through its toString, and reading sets the text back as a
      // QString.
      return value.toString();
    case PropertyKind::kEnumeration:
      return EnumerationText(value, property);
    case PropertyKind::kClass:
    case PropertyKind::kNone:
      break;
  }
  // kClass values are written by WriteObject as nested elements and kNone values not at all, so
  // both give empty text here.
  return {};
}

// ---- Value kinds from text ------------------------------------------------

// The integer of `text`, or 0 when the text is no integer or out of the
// property type's range.
QVariant IntegerValue(const QString& text, QMetaType type) {
  // bits is the storage width: 8 for char, 16 for short, 32 for int, 64 for long long.
  const int bits = 8 * type.sizeOf();
  bool ok = false;
  if (IsUnsigned(type)) {
    qulonglong value = text.toULongLong(&ok);
    // For an unsigned 16-bit type, "70000" shifted right by 16 gives 1, which is nonzero, so the
    // value becomes 0.
    if (!ok || (bits < 64 && (value >> bits) != 0)) value = 0;
    return QVariant(value);
  }
  qlonglong value = text.toLongLong(&ok);
  if (bits < 64) {
    // For a 16-bit short the limit is 32768: -32768 to 32767 pass, and "40000" becomes 0.
    const qlonglong limit = qlonglong{1} << (bits - 1);
    if (value < -limit || value >= limit) ok = false;
  }
  // The QVariant holds a qlonglong whatever the property's type, and property.write converts it.
  return QVariant(ok ? value : 0);
}

QVariant FloatingValue(const QString& text, QMetaType type) {
  bool ok = false;
  if (type.id() == QMetaType::Float) {
    float value = text.toFloat(&ok);
    // Unparsable text such as "abc" gives 0.0f instead of leaving the property as it was.
    return QVariant(ok ? value : 0.0f);
  }
  double value = text.toDouble(&ok);
  return QVariant(ok ? value : 0.0);
}

// The character of a one-character text; an invalid QVariant (leave the
// property unchanged) for any other text.
QVariant CharacterValue(const QString& text, QMetaType type) {
  if (type.id() == QMetaType::Char32) {
    // toUcs4 joins a surrogate pair into one code point, so a character outside the BMP counts as
    // one element here.
    QList<uint> code_points = text.toUcs4();
    if (code_points.size() != 1) return {};
    return QVariant::fromValue(static_cast<char32_t>(code_points[0]));
  }
  // QChar and char16_t hold one UTF-16 unit, so a surrogate pair (size 2) is refused and the
  // property keeps its value.
  if (text.size() != 1) return {};
  if (type.id() == QMetaType::Char16) return QVariant::fromValue(static_cast<char16_t>(text[0].unicode()));
  return QVariant::fromValue(text[0]);
}

// The member named `text`; throws when it is no member.
QVariant EnumerationValue(const QString& text, const QMetaProperty& property) {
  if (property.metaType().id() == QMetaType::Bool) {
    if (text == QLatin1String("True")) return QVariant(true);
    if (text == QLatin1String("False")) return QVariant(false);
  } else {
    QMetaEnum enumeration = property.enumerator();
    for (int i = 0; i < enumeration.keyCount(); ++i) {
      // Keys match exactly and case-sensitively, and the member's value is stored as an int.
      if (text == QLatin1String(enumeration.key(i))) return QVariant(enumeration.value(i));
    }
  }
  // Reached both for bool text other than True or False and for an unknown key.
  Fail(QStringLiteral("Invalid value \"%1\" for property %2").arg(text, QLatin1String(property.name())));
}

void SetValue(QObject& object, const PublishedProperty& published, const QString& text) {
  const QMetaProperty& property = published.property;
  QMetaType type = property.metaType();
  QVariant value;
  switch (published.kind) {
    case PropertyKind::kInteger:
    case PropertyKind::kInt64:
      value = IntegerValue(text, type);
      break;
    case PropertyKind::kFloating:
      value = FloatingValue(text, type);
      break;
    case PropertyKind::kCharacter:
      value = CharacterValue(text, type);
      break;
    case PropertyKind::kString:
    case PropertyKind::kVariant:
      value = text;
      break;
    case PropertyKind::kEnumeration:
      // Empty text leaves the enumeration untouched, which also covers a non-member value that was
      // written as empty text.
      if (!text.isEmpty()) value = EnumerationValue(text, property);
      break;
    case PropertyKind::kClass:
    case PropertyKind::kNone:
      break;
  }
  // An invalid value comes only from a refused character, empty enumeration text, kClass or kNone;
  // each of these leaves the property as it is.
  if (!value.isValid()) return;
  // A write that fails, such as a value the property's type cannot take, throws rather than
  // passing unnoticed.
  if (!property.write(&object, value)) Fail(QStringLiteral("Cannot set property %1").arg(published.Name()));
}

// ---- Elements ---------------------------------------------------------------

// The first child element of `node` for each of `properties`: the first
// whose name, or whose name without its namespace prefix, is the property's
// name; null where there is none. One pass over the children, however many
// there are and however many properties ask.
std::vector<QDomElement> PropertyElements(const QDomElement& node,
                                          const std::vector<PublishedProperty>& properties) {
  // Several properties can share a name when a subclass declares one again. Their indices all sit
  // under one key and receive the same element.
  QHash<QString, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < properties.size(); ++i) wanted[properties[i].Name()].push_back(i);
  std::vector<QDomElement> found(properties.size());
  // Counts distinct names rather than properties, since each matched key is counted down once.
  qsizetype missing = wanted.size();
  // The loop stops once every name has an element, so later children are never visited.
  for (QDomElement child = node.firstChildElement(); !child.isNull() && missing > 0;
       child = child.nextSiblingElement()) {
    const QString tag = child.tagName();
    auto it = wanted.constFind(tag);
    if (it == wanted.cend()) {
      const qsizetype colon = tag.indexOf(QLatin1Char(':'));
      // Only the first colon splits, so "a:b:Name" is looked up as "b:Name".
      if (colon >= 0) it = wanted.constFind(tag.mid(colon + 1));
    }
    // front() stands for all indices under the key because they are filled together. A non-null
    // entry means an earlier sibling has already matched.
    if (it == wanted.cend() || !found[it->front()].isNull()) continue;
    for (std::size_t i : *it) found[i] = child;
    --missing;
  }
  return found;
}

QString ElementText(const QDomElement& element) {
  // An empty element gives empty text.
  QDomNode content = element.firstChild();
  if (content.isNull()) return {};
  // A second child node, such as a comment between two text runs, or a non-text child also throws.
  if (!content.nextSibling().isNull() || !(content.isText() || content.isCDATASection())) {
    Fail(QStringLiteral("Element does not contain a single text node"));
  }
  return content.nodeValue();
}

// ---- Objects ----------------------------------------------------------------

void WriteObject(const QObject* object, const QString& node_name, QDomElement& parent, int depth) {
  // A null object produces no element, so on reading that property is left unchanged.
  if (object == nullptr) return;
  CheckObjectNesting(depth);
  QDomDocument document = parent.ownerDocument();
  QDomElement element = document.createElement(node_name);
  parent.appendChild(element);

  // Collection is tested before ObjectList. Its items are written as bare property sets named
  // after the item class, not after their own class.
  if (const auto* collection = qobject_cast<const Collection*>(object)) {
    QString item_class = collection->ItemClass() ? StoredClassName(*collection->ItemClass()) : QString();
    element.setAttribute(QStringLiteral("ItemClass"), item_class);
    for (int i = 0; i < collection->count(); ++i) WriteObject(&collection->Item(i), item_class, element, depth + 1);
  } else if (const auto* list = qobject_cast<const ObjectList*>(object)) {
    for (int i = 0; i < list->count(); ++i) {
      const QObject* entry = list->Item(i);
      // Null entries are skipped: a list of three entries with one null is written, and read back,
      // as two.
      if (entry != nullptr) WriteObject(entry, StoredClassName(*entry->metaObject()), element, depth + 1);
    }
  } else {
    for (const PublishedProperty& published : PublishedProperties(*object->metaObject())) {
      if (published.kind == PropertyKind::kNone) continue;
      if (published.kind == PropertyKind::kClass) {
        const QObject* child = published.property.read(object).value<QObject*>();
        // An object property holding null or any other class gets no element, so reading leaves it
        // untouched.
        if (qobject_cast<const Persistent*>(child) || qobject_cast<const ObjectList*>(child)) {
          WriteObject(child, published.Name(), element, depth + 1);
        }
        continue;
      }
      QDomElement property_element = document.createElement(published.Name());
      QString text = ValueText(*object, published);
      // Empty text gives an element with no child, such as <Caption></Caption>, which reads back
      // as empty text.
      if (!text.isEmpty()) property_element.appendChild(document.createTextNode(text));
      element.appendChild(property_element);
    }
  }
}

std::unique_ptr<QObject> ReadObject(const QMetaObject& cls, const QDomElement& node, int depth);

void ReadObjectProperty(QObject& object, const PublishedProperty& published, const QDomElement& element,
                        int depth) {
  // The stored name TList maps straight to ObjectList; any other name is looked up in the class
  // registry.
  const QMetaObject& cls = published.class_name == QLatin1String("TList")
                               ? ObjectList::staticMetaObject
                               : RegisteredClass(published.class_name);
  // The child is fully read before it is attached. A failure inside it leaves the owner untouched,
  // and the unique_ptr deletes the partly built child.
  std::unique_ptr<QObject> child = ReadObject(cls, element, depth + 1);
  // The object belongs to its owner from now on; a setter that replaces or
  // deletes it later is free to.
  child->setParent(&object);
  // If the write fails, the unique_ptr still deletes the child while unwinding, and QObject's
  // destructor removes it from the owner's children.
  if (!published.property.write(&object, QVariant::fromValue(child.get()))) {
    Fail(QStringLiteral("Cannot assign an object of class %1 to property %2")
             .arg(StoredClassName(cls), published.Name()));
  }
  // Released only after a successful write; from here on the parent owns the object.
  child.release();
}

void ReadObjectProperties(QObject& object, const QDomElement& node, int depth) {
  // Values are set in property order, base classes first, not in the order of the elements in the
  // document.
  const std::vector<PublishedProperty> properties = PublishedProperties(*object.metaObject());
  const std::vector<QDomElement> elements = PropertyElements(node, properties);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const PublishedProperty& published = properties[i];
    // Read-only and kNone properties are skipped even when an element exists for them.
    if (published.kind == PropertyKind::kNone || !published.property.isWritable()) continue;
    const QDomElement& element = elements[i];
    if (element.isNull()) continue;
    if (published.kind == PropertyKind::kClass) {
      ReadObjectProperty(object, published, element, depth);
    } else {
      SetValue(object, published, ElementText(element));
    }
  }
}

std::unique_ptr<QObject> ReadObject(const QMetaObject& cls, const QDomElement& node, int depth) {
  CheckObjectNesting(depth);
  // The object is owned here until it is returned, so an exception in any nested read deletes it
  // together with everything attached so far.
  std::unique_ptr<QObject> object = CreateInstance(cls);
  if (auto* collection = qobject_cast<Collection*>(object.get())) {
    // A collection class may name its item class itself.
    QString item_class = node.attribute(QStringLiteral("ItemClass"));
    // An empty or missing attribute keeps the collection's own item class.
    if (!item_class.isEmpty()) collection->SetItemClass(RegisteredClass(item_class));
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
      // Every child element becomes one item whatever its tag name.
      ReadObjectProperties(collection->Add(), child, depth + 1);
    }
  } else if (auto* list = qobject_cast<ObjectList*>(object.get())) {
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
      // Each entry's class comes from its own tag, so one list can hold entries of different
      // classes.
      list->Add(ReadObject(RegisteredClass(child.tagName()), child, depth + 1));
    }
  } else {
    ReadObjectProperties(*object, node, depth);
  }
  return object;
}

// ---- Files ------------------------------------------------------------------

[[noreturn]] void FailTooLarge(const QString& file_name) {
  Fail(QStringLiteral("Cannot read \"%1\": the file is larger than %2 MiB, too large for a settings file")
           .arg(file_name)
           .arg(kMaxDocumentBytes >> 20));
}

// The whole file; one larger than kMaxDocumentBytes is refused before it is
// read (or, when its size cannot be told beforehand, once it has grown past).
QByteArray ReadFileBytes(const QString& file_name) {
  QByteArray bytes;
  try {
    File file(FileSystemName(file_name), File::Mode::kRead);
    // FailTooLarge throws Error, not FileError, so that message passes through the catch below
    // unchanged.
    if (file.Size() > kMaxDocumentBytes) FailTooLarge(file_name);
    char buffer[65536];
    // A Read that returns 0 ends the loop. With 64 KiB per read, a file of exactly 1 MiB takes 16
    // reads plus a final empty one and is accepted.
    while (std::size_t count = file.Read(buffer, sizeof buffer)) {
      bytes.append(buffer, static_cast<qsizetype>(count));
      if (bytes.size() > kMaxDocumentBytes) FailTooLarge(file_name);
    }
  } catch (const FileError& error) {
    // Rethrown with the file name in front, keeping the original error code.
    throw FileError("Cannot read \"" + file_name.toStdString() + "\": " + error.what(), error.code());
  }
  return bytes;
}

[[noreturn]] void FailParse(const QString& file_name, int line, int column, const QString& message) {
  Fail(QStringLiteral("Cannot read \"%1\", line %2, column %3: %4").arg(file_name).arg(line).arg(column).arg(message));
}

// Building the DOM of a very deeply nested document takes very long, so such
// documents are refused after a quick pass over the text.
void CheckDocumentDepth(const QByteArray& bytes, const QString& file_name) {
  // The streaming reader builds no tree, so this pass stays quick even on nesting that would slow
  // the DOM down.
  QXmlStreamReader reader(bytes);
  int depth = 0;
  // Stops at the first syntax error without failing; setContent then reports that error with its
  // own line and column.
  while (!reader.atEnd() && !reader.hasError()) {
    QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::EndElement) --depth;
    // The 1001st nested start tag fails, reported at the reader's position just after it.
    if (token == QXmlStreamReader::StartElement && ++depth > kMaxDocumentDepth) {
      FailParse(file_name, static_cast<int>(reader.lineNumber()), static_cast<int>(reader.columnNumber()),
                QStringLiteral("Elements are nested more than %1 levels deep").arg(kMaxDocumentDepth));
    }
  }
}

QDomDocument ParseDocument(const QString& file_name) {
  QByteArray bytes = ReadFileBytes(file_name);
  CheckDocumentDepth(bytes, file_name);
  QDomDocument document;
  QString message;
  int line = 0;
  int column = 0;
  // false turns off namespace processing, so prefixed tags keep their full name and
  // PropertyElements strips the prefix itself.
  if (!document.setContent(bytes, false, &message, &line, &column)) FailParse(file_name, line, column, message);
  return document;
}

}  // namespace

void SaveObjectToXmlFile(const QObject& object, const QString& file_name) {
  QDomDocument document;
  // XmlDocumentBytes writes this processing instruction as the XML declaration line.
  document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
  QDomElement root = document.createElement(QStringLiteral("root"));
  document.appendChild(root);
  // The object's element sits under root and is named after its stored class; loading ignores that
  // name.
  WriteObjectNode(&object, StoredClassName(*object.metaObject()), root);
  QByteArray bytes = XmlDocumentBytes(document);
  try {
    ReplaceFileContents(FileSystemName(file_name), std::string_view(bytes.constData(), bytes.size()));
  } catch (const FileError& error) {
    throw FileError("Cannot write \"" + file_name.toStdString() + "\": " + error.what(), error.code());
  }
}

std::unique_ptr<QObject> LoadObjectFromXmlFile(const QMetaObject& cls, const QString& file_name) {
  QDomDocument document = ParseDocument(file_name);
  // Only the first child element of the document element is read. Later siblings and the name of
  // the document element are ignored.
  QDomElement element = document.documentElement().firstChildElement();
  if (element.isNull()) {
    Fail(QStringLiteral("Cannot read \"%1\": the document element holds no object").arg(file_name));
  }
  return ReadObjectNode(cls, element);
}

void WriteObjectNode(const QObject* object, const QString& node_name, QDomElement& parent) {
  // The public entry points start at depth 0, and nested calls pass depth + 1.
  WriteObject(object, node_name, parent, 0);
}

std::unique_ptr<QObject> ReadObjectNode(const QMetaObject& cls, const QDomElement& node) {
  return ReadObject(cls, node, 0);
}

// Fills an existing object in place and creates nothing, unlike ReadObjectNode.
void ReadProperties(QObject& object, const QDomElement& node) { ReadObjectProperties(object, node, 0); }

}  // namespace corvelle
