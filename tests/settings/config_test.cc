#include "settings/config_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "settings/config.h"
#include "settings/xml_serializer.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/files.h"
#include "test_files.h"

namespace corvelle {
namespace {

using test::ErrorAsNobody;
using test::ErrorOf;
using test::ReadFile;
using test::WriteFile;

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

const AlbumSettings kSample = {
    "/pics/Tom & Jerry", "/tpl/index<1>.html", "/tpl/picture.html", "120", "90", "4", false};

TEST(Config, NewObjectWritesSixEmptyElementsInOrder) {
  TempDir dir;
  Config config;
  SaveObjectToXmlFile(config, dir.File("config.xml"));
  EXPECT_EQ(ReadFile(dir / "config.xml"), Lines({
                                              "<?xml version=\"1.0\"?>",
                                              "<root>",
                                              "  <TConfig>",
                                              "    <LastDir></LastDir>",
                                              "    <LastMainTemplate></LastMainTemplate>",
                                              "    <LastPictureTemplate></LastPictureTemplate>",
                                              "    <ThumbWidth></ThumbWidth>",
                                              "    <ThumbHeight></ThumbHeight>",
                                              "    <Cols></Cols>",
                                              "  </TConfig>",
                                              "</root>",
                                          }));
  EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), AlbumSettings());
}

TEST(Config, StoresFieldsAsTheirPropertiesAndReadsThemBack) {
  TempDir dir;
  StoreAlbumSettings(kSample, dir.File("config.xml"));
  EXPECT_EQ(ReadFile(dir / "config.xml"), Lines({
                                              "<?xml version=\"1.0\"?>",
                                              "<root>",
                                              "  <TConfig>",
                                              "    <LastDir>/pics/Tom &amp; Jerry</LastDir>",
                                              "    <LastMainTemplate>/tpl/index&lt;1&gt;.html</LastMainTemplate>",
                                              "    <LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>",
                                              "    <ThumbWidth>120</ThumbWidth>",
                                              "    <ThumbHeight>90</ThumbHeight>",
                                              "    <Cols>4</Cols>",
                                              "  </TConfig>",
                                              "</root>",
                                          }));
  EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), kSample);

  // Not only ASCII: the file is UTF-8.
  AlbumSettings fields;
  fields.root_folder = "/Bilder/Grüße/日本";
  StoreAlbumSettings(fields, dir.File("config.xml"));
  EXPECT_NE(ReadFile(dir / "config.xml").find("<LastDir>/Bilder/Grüße/日本</LastDir>"), std::string::npos);
  EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), fields);
}

// The check box is no setting: it leaves the file as it is and always comes
// back unchecked.
TEST(Config, SkipThumbsIsNotStored) {
  TempDir dir;
  AlbumSettings skipping = kSample;
  skipping.skip_thumbs = true;
  StoreAlbumSettings(kSample, dir.File("plain.xml"));
  StoreAlbumSettings(skipping, dir.File("skipping.xml"));
  EXPECT_EQ(ReadFile(dir / "skipping.xml"), ReadFile(dir / "plain.xml"));
  EXPECT_EQ(LoadAlbumSettings(dir.File("skipping.xml")), kSample);
}

TEST(Config, WithoutAFileEveryFieldIsEmpty) {
  TempDir dir;
  EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), AlbumSettings());
}

TEST(Config, ReadsAnyWellFormedLayout) {
  const std::string canonical_values =
      "<LastDir>/pics/Tom &amp; Jerry</LastDir><LastMainTemplate>/tpl/index&lt;1>.html</LastMainTemplate>"
      "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate><ThumbWidth>120</ThumbWidth>"
      "<ThumbHeight>90</ThumbHeight>";
  AlbumSettings without_columns = kSample;
  without_columns.columns = "";
  AlbumSettings without_root = kSample;
  without_root.root_folder = "";
  struct Case {
    const char* name;
    std::string text;
    AlbumSettings expected;
  } cases[] = {
      {"missing Cols", "<root><TConfig>" + canonical_values + "</TConfig></root>", without_columns},
      {"other order, extra elements, comments, LF line ends",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- settings -->\n<root>\n<!-- first -->\n<TConfig>\n"
       "<Cols>4</Cols><Extra>x<y/></Extra><ThumbHeight>90</ThumbHeight>\n"
       "<ThumbWidth>120</ThumbWidth><LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>\n"
       "<LastMainTemplate><![CDATA[/tpl/index<1>.html]]></LastMainTemplate>\n"
       "<LastDir>/pics/Tom &#38; Jerry</LastDir><LastDir>second</LastDir>\n</TConfig>\n<Other/>\n</root>\n",
       kSample},
      {"another element name inside another document element",
       "<settings><Settings>" + canonical_values + "<Cols>4</Cols></Settings></settings>", kSample},
      {"names are case-sensitive",
       "<root><TConfig>" + canonical_values + "<Cols>4</Cols><lastdir>/wrong</lastdir></TConfig></root>",
       kSample},
      {"lower-case name only",
       "<root><TConfig><lastdir>/pics/Tom &amp; Jerry</lastdir><LastMainTemplate>/tpl/index&lt;1>.html"
       "</LastMainTemplate><LastPictureTemplate>/tpl/picture.html</LastPictureTemplate><ThumbWidth>120"
       "</ThumbWidth><ThumbHeight>90</ThumbHeight><Cols>4</Cols></TConfig></root>",
       without_root},
      {"namespace prefixes",
       "<c:root xmlns:c=\"urn:corvelle\"><c:TConfig><c:LastDir>/pics/Tom &amp; Jerry</c:LastDir>"
       "<c:LastMainTemplate>/tpl/index&lt;1>.html</c:LastMainTemplate>"
       "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate><c:ThumbWidth>120</c:ThumbWidth>"
       "<c:ThumbHeight>90</c:ThumbHeight><c:Cols>4</c:Cols></c:TConfig></c:root>",
       kSample},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "config.xml", c.text);
    EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), c.expected) << c.name;
  }
}

TEST(Config, ReadingErrors) {
  TempDir dir;
  WriteFile(dir / "config.xml", "<root><TConfig><LastDir>/a<b>c</b></LastDir></TConfig></root>");
  try {
    LoadAlbumSettings(dir.File("config.xml"));
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Element does not contain a single text node");
  }

  WriteFile(dir / "config.xml", "<root><TConfig><LastDir>/a</LastDir></TConfig>");
  EXPECT_THROW(LoadAlbumSettings(dir.File("config.xml")), Error);
}

TEST(Config, LargeFilesEndQuickly) {
  TempDir dir;
  // Just under the limit: a quarter of a million empty elements before the
  // values, each of which the reader passes once.
  const std::string values =
      "<LastDir>/pics/Tom &amp; Jerry</LastDir><LastMainTemplate>/tpl/index&lt;1>.html</LastMainTemplate>"
      "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate><ThumbWidth>120</ThumbWidth>"
      "<ThumbHeight>90</ThumbHeight><Cols>4</Cols>";
  const std::string head = "<root><TConfig>";
  const std::string tail = values + "</TConfig></root>";
  std::string text = head;
  while (text.size() + 4 + tail.size() <= std::size_t{1} << 20) text += "<a/>";
  text.resize((std::size_t{1} << 20) - tail.size(), ' ');  // exactly 1 MiB in all
  WriteFile(dir / "config.xml", text + tail);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LoadAlbumSettings(dir.File("config.xml")), kSample);
  // Generous, for sanitizer builds on a busy machine: what matters is that
  // the time grows with the file's size, not with its square.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

  // Larger files are refused unread: one byte over, and a 50 MB value.
  const std::string message = "Cannot read \"" + dir / "config.xml" +
                              "\": the file is larger than 1 MiB, too large for a settings file";
  WriteFile(dir / "config.xml", text + " " + tail);
  EXPECT_EQ(ErrorOf([&] { LoadAlbumSettings(dir.File("config.xml")); }), message);
  WriteFile(dir / "config.xml", "<root><TConfig><LastDir>" + std::string(50'000'000, 'x') +
                                    "</LastDir></TConfig></root>");
  EXPECT_EQ(ErrorOf([&] { LoadAlbumSettings(dir.File("config.xml")); }), message);
}

TEST(Config, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string old_text = Lines({"<?xml version=\"1.0\"?>", "<root>", "  <TConfig>",
                                      "    <LastDir>/old</LastDir>", "  </TConfig>", "</root>"});
  WriteFile(dir / "config.xml", old_text);
  // Readable but not writable for the unprivileged user: neither the file nor
  // a temporary file beside it can be created.
  chmod((dir / "config.xml").c_str(), 0644);
  chmod(dir.path().c_str(), 0555);
  std::string message =
      ErrorAsNobody([&] { StoreAlbumSettings(kSample, dir.File("config.xml")); }).output;
  EXPECT_EQ(message, "Cannot write \"" + dir / "config.xml" + "\": File access denied");
  EXPECT_EQ(ReadFile(dir / "config.xml"), old_text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  try {
    StoreAlbumSettings(kSample, dir.File("missing/config.xml"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.what(), "Cannot write \"" + dir / "missing/config.xml" + "\": File not found");
  }
}

}  // namespace
}  // namespace corvelle
