#include "settings/xml_serializer.h"

#include <QDomDocument>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "settings/class_registry.h"
#include "settings/persistent.h"
#include "settings/published_properties.h"
#include "support/error_of.h"
#include "support/files.h"
#include "test_files.h"

namespace corvelle {

class TItem : public Persistent {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption)
  Q_PROPERTY(int Size MEMBER size)

 public:
  Q_INVOKABLE explicit TItem(QObject* parent = nullptr) : Persistent(parent) {}
  QString caption;
  int size = 0;
};

class TBase : public Persistent {
  Q_OBJECT
  Q_PROPERTY(QString Name MEMBER name)

 public:
  Q_INVOKABLE explicit TBase(QObject* parent = nullptr) : Persistent(parent) {}
  QString name;
};

// One property of every kind, after the base class's Name.
class TSample : public TBase {
  Q_OBJECT

 public:
  enum Colour { Red, Green, Blue };
  Q_ENUM(Colour)
  enum Option { Bold = 1, Italic = 2 };
  Q_DECLARE_FLAGS(Options, Option)
  Q_FLAG(Options)

 private:
  Q_PROPERTY(int Count MEMBER count)
  Q_PROPERTY(uint Mask MEMBER mask)
  Q_PROPERTY(short Small MEMBER small)
  Q_PROPERTY(qint64 Big MEMBER big)
  Q_PROPERTY(quint64 Huge MEMBER huge)
  Q_PROPERTY(double Ratio MEMBER ratio)
  Q_PROPERTY(float Scale MEMBER scale)
  Q_PROPERTY(QChar Letter MEMBER letter)
  Q_PROPERTY(char32_t Symbol MEMBER symbol)
  Q_PROPERTY(QString Title MEMBER title)
  Q_PROPERTY(QVariant Extra MEMBER extra)
  Q_PROPERTY(Colour Tint MEMBER tint)
  Q_PROPERTY(bool Visible MEMBER visible)
  Q_PROPERTY(Options Style READ Style WRITE SetStyle)
  Q_PROPERTY(QByteArray Blob MEMBER blob)

 public:
  Q_INVOKABLE explicit TSample(QObject* parent = nullptr) : TBase(parent) {}
  Options Style() const { return style; }
  void SetStyle(Options value) { style = value; }
  int count = 0;
  uint mask = 0;
  short small = 0;
  qint64 big = 0;
  quint64 huge = 0;
  double ratio = 0;
  float scale = 0;
  QChar letter;
  char32_t symbol = 0;
  QString title;
  QVariant extra;
  Colour tint = Red;
  bool visible = false;
  Options style;
  QByteArray blob;
};

// Objects held by properties: a nested object, a collection, a list, and a
// property that may point anywhere.
class TNest : public Persistent {
  Q_OBJECT
  Q_PROPERTY(QString Label MEMBER label)
  Q_PROPERTY(TSample* Child MEMBER child)
  Q_PROPERTY(Collection* Items MEMBER items)
  Q_PROPERTY(ObjectList* Things MEMBER things)
  Q_PROPERTY(QObject* Other MEMBER other)

 public:
  Q_INVOKABLE explicit TNest(QObject* parent = nullptr) : Persistent(parent) {}
  QString label;
  TSample* child = nullptr;
  Collection* items = nullptr;
  ObjectList* things = nullptr;
  QObject* other = nullptr;
};

namespace {

using test::ErrorOf;
using test::ReadFile;
using test::WriteFile;

class XmlSerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClass<TItem>();
    RegisterClass<TBase>();
    RegisterClass<TSample>();
    RegisterClass<TNest>();
  }

  // The element <Object>children</Object> of a parsed document.
  QDomElement Element(const QString& children) {
    QString error;
    EXPECT_TRUE(document_.setContent(QStringLiteral("<Object>") + children + QStringLiteral("</Object>"), &error))
        << error.toStdString();
    return document_.documentElement();
  }

  TempDir dir_;
  QDomDocument document_;
};

TEST(PublishedProperties, DeclarationOrderBaseClassFirstWithTheirKinds) {
  using K = PropertyKind;
  std::vector<std::pair<QString, PropertyKind>> expected = {
      {"Name", K::kString},        {"Count", K::kInteger},       {"Mask", K::kInteger},
      {"Small", K::kInteger},      {"Big", K::kInt64},           {"Huge", K::kInt64},
      {"Ratio", K::kFloating},     {"Scale", K::kFloating},      {"Letter", K::kCharacter},
      {"Symbol", K::kCharacter},   {"Title", K::kString},        {"Extra", K::kVariant},
      {"Tint", K::kEnumeration},   {"Visible", K::kEnumeration}, {"Style", K::kNone},
      {"Blob", K::kNone},
  };
  std::vector<std::pair<QString, PropertyKind>> got;
  for (const auto& p : PublishedProperties(TSample::staticMetaObject)) got.emplace_back(p.Name(), p.kind);
  EXPECT_EQ(got, expected);

  std::vector<QString> classes;
  for (const auto& p : PublishedProperties(TNest::staticMetaObject)) classes.push_back(p.class_name);
  EXPECT_EQ(classes, (std::vector<QString>{"", "TSample", "TCollection", "TList", "QObject"}));
}

TEST_F(XmlSerializerTest, RoundTripsEveryKindNestedObjectsCollectionsAndLists) {
  TNest nest;
  nest.label = "outer";
  nest.child = new TSample(&nest);
  TSample& s = *nest.child;
  s.name = "base & <name>";
  s.count = -42;
  s.mask = 4000000000u;
  s.small = -300;
  s.big = -9000000000123LL;
  s.huge = 18446744073709551615ULL;
  s.ratio = 0.1;
  s.scale = 2.5f;
  s.letter = QChar(0xE9);
  s.symbol = U'\U0001F600';
  s.title = QString::fromUtf8(" Tom & Jerry <\"quoted\"> ]]> line\r\nnext\ttab ");
  s.extra = QStringLiteral("variant text");
  s.tint = TSample::Blue;
  s.visible = true;
  s.style = TSample::Bold;
  s.blob = "not written";

  nest.items = new Collection(TItem::staticMetaObject, &nest);
  for (int i = 1; i <= 2; ++i) {
    auto& item = static_cast<TItem&>(nest.items->Add());
    item.caption = QStringLiteral("item %1").arg(i);
    item.size = i * 10;
  }
  nest.things = new ObjectList(&nest);
  auto first = std::make_unique<TItem>();
  first->caption = "in list";
  nest.things->Add(std::move(first));
  auto base = std::make_unique<TBase>();
  base->name = "plain base";
  nest.things->Add(std::move(base));
  auto inner = std::make_unique<ObjectList>();
  inner->Add(std::make_unique<TItem>())->setProperty("Size", 5);
  nest.things->Add(std::move(inner));
  auto collection = std::make_unique<Collection>(TItem::staticMetaObject);
  collection->Add().setProperty("Caption", "in collection");
  nest.things->Add(std::move(collection));
  nest.things->Add(std::make_unique<Collection>());  // no item class, no items
  nest.other = new QObject(&nest);                    // not persistent: not written

  SaveObjectToXmlFile(nest, dir_.File("nest.xml"));
  auto loaded = LoadObjectFromXmlFile<TNest>(dir_.File("nest.xml"));

  EXPECT_EQ(loaded->label, "outer");
  EXPECT_EQ(loaded->other, nullptr);
  ASSERT_NE(loaded->child, nullptr);
  const TSample& r = *loaded->child;
  EXPECT_EQ(r.parent(), loaded.get());
  EXPECT_EQ(r.name, s.name);
  EXPECT_EQ(r.count, s.count);
  EXPECT_EQ(r.mask, s.mask);
  EXPECT_EQ(r.small, s.small);
  EXPECT_EQ(r.big, s.big);
  EXPECT_EQ(r.huge, s.huge);
  EXPECT_EQ(r.ratio, s.ratio);
  EXPECT_EQ(r.scale, s.scale);
  EXPECT_EQ(r.letter, s.letter);
  EXPECT_EQ(r.symbol, s.symbol);
  EXPECT_EQ(r.title, s.title);
  EXPECT_EQ(r.extra, s.extra);
  EXPECT_EQ(r.tint, s.tint);
  EXPECT_EQ(r.visible, s.visible);
  EXPECT_EQ(r.style, TSample::Options());
  EXPECT_EQ(r.blob, QByteArray());

  ASSERT_NE(loaded->items, nullptr);
  ASSERT_EQ(loaded->items->ItemClass(), &TItem::staticMetaObject);
  ASSERT_EQ(loaded->items->count(), 2);
  EXPECT_EQ(static_cast<TItem&>(loaded->items->Item(1)).caption, "item 2");
  EXPECT_EQ(static_cast<TItem&>(loaded->items->Item(1)).size, 20);

  ASSERT_NE(loaded->things, nullptr);
  const ObjectList& things = *loaded->things;
  ASSERT_EQ(things.count(), 5);
  EXPECT_EQ(qobject_cast<TItem*>(things.Item(0))->caption, "in list");
  EXPECT_EQ(qobject_cast<TBase*>(things.Item(1))->name, "plain base");
  auto* loaded_inner = qobject_cast<ObjectList*>(things.Item(2));
  ASSERT_NE(loaded_inner, nullptr);
  ASSERT_EQ(loaded_inner->count(), 1);
  EXPECT_EQ(qobject_cast<TItem*>(loaded_inner->Item(0))->size, 5);
  auto* loaded_collection = qobject_cast<Collection*>(things.Item(3));
  ASSERT_NE(loaded_collection, nullptr);
  ASSERT_EQ(loaded_collection->count(), 1);
  EXPECT_EQ(static_cast<TItem&>(loaded_collection->Item(0)).caption, "in collection");
  auto* empty_collection = qobject_cast<Collection*>(things.Item(4));
  ASSERT_NE(empty_collection, nullptr);
  EXPECT_EQ(empty_collection->count(), 0);
}

TEST_F(XmlSerializerTest, WritesNestedElementsIndentedWithCrLf) {
  TNest nest;
  nest.label = "a";
  nest.items = new Collection(TItem::staticMetaObject, &nest);
  static_cast<TItem&>(nest.items->Add()).size = 3;
  nest.things = new ObjectList(&nest);
  SaveObjectToXmlFile(nest, dir_.File("nest.xml"));
  EXPECT_EQ(ReadFile(dir_ / "nest.xml"),
            "<?xml version=\"1.0\"?>\r\n"
            "<root>\r\n"
            "  <TNest>\r\n"
            "    <Label>a</Label>\r\n"
            "    <Items ItemClass=\"TItem\">\r\n"
            "      <TItem>\r\n"
            "        <Caption></Caption>\r\n"
            "        <Size>3</Size>\r\n"
            "      </TItem>\r\n"
            "    </Items>\r\n"
            "    <Things></Things>\r\n"
            "  </TNest>\r\n"
            "</root>\r\n");
}

TEST_F(XmlSerializerTest, ReadsTextByKind) {
  struct Case {
    const char* children;
    const char* property;
    QVariant expected;
  } cases[] = {
      {"<Count>17</Count>", "Count", 17},
      {"<Count>abc</Count>", "Count", 0},
      {"<Count>2147483648</Count>", "Count", 0},
      {"<Count></Count>", "Count", 0},
      {"<Mask>-1</Mask>", "Mask", 0u},
      {"<Small>40000</Small>", "Small", QVariant::fromValue<short>(0)},
      {"<Big>9223372036854775807</Big>", "Big", QVariant::fromValue<qint64>(9223372036854775807LL)},
      {"<Ratio>2.5e3</Ratio>", "Ratio", 2500.0},
      {"<Ratio>two</Ratio>", "Ratio", 0.0},
      {"<Letter>ab</Letter>", "Letter", QChar('x')},
      {"<Letter></Letter>", "Letter", QChar('x')},
      {"<Letter>q</Letter>", "Letter", QChar('q')},
      {"<Title></Title>", "Title", QString("")},
      {"<Title><![CDATA[a<b]]></Title>", "Title", QString("a<b")},
      {"<Tint></Tint>", "Tint", QVariant::fromValue(TSample::Green)},
      {"<Tint>Blue</Tint>", "Tint", QVariant::fromValue(TSample::Blue)},
      {"<Visible>False</Visible>", "Visible", false},
      {"<Style>Italic</Style><Blob>x</Blob>", "Style", QVariant::fromValue(TSample::Options(TSample::Bold))},
      {"<title>other</title>", "Title", QString("start")},
      {"<cfg:Title>prefixed</cfg:Title>", "Title", QString("prefixed")},
      {"<Unknown><Deep/></Unknown><Count>1</Count><Count>2</Count>", "Count", 1},
  };
  for (const Case& c : cases) {
    TSample sample;
    sample.count = 5;
    sample.ratio = 1.5;
    sample.letter = 'x';
    sample.title = "start";
    sample.tint = TSample::Green;
    sample.visible = true;
    sample.style = TSample::Bold;
    ReadProperties(sample, Element(c.children));
    EXPECT_EQ(sample.property(c.property), c.expected) << c.children;
  }
}

TEST_F(XmlSerializerTest, ReadingErrorsNameTheirCause) {
  const QMetaObject* sample = &TSample::staticMetaObject;
  const QMetaObject* nest = &TNest::staticMetaObject;
  struct Case {
    const QMetaObject* cls;
    const char* children;
    std::string message;
  } cases[] = {
      {sample, "<Tint>Purple</Tint>", "Invalid value \"Purple\" for property Tint"},
      {sample, "<Visible>true</Visible>", "Invalid value \"true\" for property Visible"},
      {sample, "<Title>a<b/></Title>", "Element does not contain a single text node"},
      {sample, "<Title>a<!-- note -->b</Title>", "Element does not contain a single text node"},
      {nest, "<Things><TNobody/></Things>", "Class TNobody not found"},
      {nest, "<Items ItemClass=\"TNobody\"><X/></Items>", "Class TNobody not found"},
      {nest, "<Items ItemClass=\"TList\"><X/></Items>", "Class TList cannot be the item class of a collection"},
      {nest, "<Items><X/></Items>", "The collection has no item class"},
      {nest, "<Other/>", "Class QObject not found"},
  };
  for (const Case& c : cases) {
    QDomElement element = Element(c.children);
    EXPECT_EQ(ErrorOf([&] { ReadObjectNode(*c.cls, element); }), c.message) << c.children;
  }
}

TEST_F(XmlSerializerTest, LoadingRefusesBrokenFiles) {
  WriteFile(dir_ / "broken.xml", "<?xml version=\"1.0\"?>\r\n<root>\r\n  <TItem>\r\n</root>\r\n");
  std::string broken = ErrorOf([&] { LoadObjectFromXmlFile<TItem>(dir_.File("broken.xml")); });
  EXPECT_NE(broken.find("broken.xml\", line 4"), std::string::npos) << broken;

  WriteFile(dir_ / "empty.xml", "");
  EXPECT_THROW(LoadObjectFromXmlFile<TItem>(dir_.File("empty.xml")), Error);

  WriteFile(dir_ / "bare.xml", "<root><!-- nothing --></root>");
  EXPECT_EQ(ErrorOf([&] { LoadObjectFromXmlFile<TItem>(dir_.File("bare.xml")); }),
            "Cannot read \"" + dir_ / "bare.xml" + "\": the document element holds no object");

  EXPECT_EQ(ErrorOf([&] { LoadObjectFromXmlFile<TItem>(dir_.File("missing.xml")); }),
            "Cannot read \"" + dir_ / "missing.xml" + "\": File not found");

  // A list of lists nested far deeper than any written file: refused, not a
  // stack overflow or a long wait.
  std::string deep = "<root><TList>";
  for (int i = 0; i < 100000; ++i) deep += "<TList>";
  for (int i = 0; i < 100000; ++i) deep += "</TList>";
  WriteFile(dir_ / "deep.xml", deep + "</TList></root>");
  EXPECT_THROW(LoadObjectFromXmlFile<ObjectList>(dir_.File("deep.xml")), Error);
  std::string nested = "<root><TList>";
  for (int i = 0; i < 500; ++i) nested += "<TList>";
  for (int i = 0; i < 500; ++i) nested += "</TList>";
  WriteFile(dir_ / "nested.xml", nested + "</TList></root>");
  EXPECT_THROW(LoadObjectFromXmlFile<ObjectList>(dir_.File("nested.xml")), Error);
}

TEST_F(XmlSerializerTest, WritingAnObjectThatHoldsItselfFails) {
  TNest nest;
  nest.other = &nest;
  EXPECT_THROW(SaveObjectToXmlFile(nest, dir_.File("cycle.xml")), Error);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cycle.xml"));
}

TEST_F(XmlSerializerTest, CharactersXmlCannotHoldAreLeftOut) {
  TItem item;
  item.caption = QStringLiteral("a\x01" "b\x1f" "c") + QChar(0xFFFE);
  SaveObjectToXmlFile(item, dir_.File("item.xml"));
  EXPECT_EQ(LoadObjectFromXmlFile<TItem>(dir_.File("item.xml"))->caption, "abc");
}

}  // namespace
}  // namespace corvelle

#include "xml_serializer_test.moc"
