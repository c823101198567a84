#include "app/page_producer.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using test::TempDir;
using test::WriteFile;

struct Call {
  std::string name;
  std::vector<std::string> params;
  bool operator==(const Call&) const = default;
};

// An expander over one template file whose handler answers every tag with
// "[" + name + "]" and records the calls.
class Producer {
 public:
  Producer() {
    producer.set_template_file(dir / "template.html");
    producer.set_tag_handler([this](PageProducer& sender, const std::string& name,
                                    const std::vector<std::string>& params,
                                    std::string& replace) {
      EXPECT_EQ(&sender, &producer);
      EXPECT_EQ(replace, "");
      calls.push_back({name, params});
      replace = "[" + name + "]";
    });
  }

  std::string Expand(const std::string& template_bytes) {
    WriteFile(producer.template_file(), template_bytes);
    calls.clear();
    return producer.ExpandTemplate();
  }

  TempDir dir;
  PageProducer producer;
  std::vector<Call> calls;
};

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST(PageProducer, ExpandsTagsAndCopiesTheRest) {
  using namespace std::string_literals;
  struct Case {
    std::string input, output;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {"<#PICNAME>", "[PICNAME]", {{"PICNAME", {}}}},
      {"< #PICNAME>", "[PICNAME]", {{"PICNAME", {}}}},
      {"a< \t#  PICNAME  >b", "a[PICNAME]b", {{"PICNAME", {}}}},
      {"<#PICNAME width=100>", "[PICNAME]", {{"PICNAME", {"width=100"}}}},
      {"<#X\r\n  a=1 \t b=\"2 3\"\n>", "[X]", {{"X", {"a=1", "b=\"2", "3\""}}}},
      {"<a href=\"<#LINK_NEXT>\">", "<a href=\"[LINK_NEXT]\">", {{"LINK_NEXT", {}}}},
      // A ">" inside quotes belongs to the parameters.
      {"<#X title=\"a>b\">rest", "[X]rest", {{"X", {"title=\"a>b\""}}}},
      {"<#X t='a\">b'>rest", "[X]rest", {{"X", {"t='a\">b'"}}}},
      {"<#X t=\"a'>b\">rest", "[X]rest", {{"X", {"t=\"a'>b\""}}}},
      // Two "<" in a row make no tag.
      {"<<#X>", "<<#X>", {}},
      // "<#>" takes ">" as the name; the text up to the next ">" is lost.
      {"<#>lost>after", "[>]after", {{">", {"lost"}}}},
      // A name stops at the hyphen.
      {"<#LINK-PREV>", "[LINK]", {{"LINK", {"-PREV"}}}},
      {"<#_a1 x>", "[_a1]", {{"_a1", {"x"}}}},
      {"<#1x>", "[1]", {{"1", {"x"}}}},
      // An unclosed tag consumes the rest of the template.
      {"a<#X never\nclosed", "a[X]", {{"X", {"never", "closed"}}}},
      {"a<#", "a[]", {{"", {}}}},
      {"<!-- <#X> -->", "<!-- [X] -->", {{"X", {}}}},
      // Blanks after a "<" that begins no tag are dropped, others are kept.
      {"a < b", "a <b", {}},
      {"a <\r\n/p>", "a </p>", {}},
      {"x <", "x <", {}},
      {" \r\n\tx\r\n <#X> \r\n\x01y\r\n", " \r\n\tx\r\n [X] \r\n\x01y\r\n", {{"X", {}}}},
      {"\xc3\xa9<#X>\xff\x80", "\xc3\xa9[X]\xff\x80", {{"X", {}}}},
      // A byte 0 ends the template.
      {"ab\0<#X>cd"s, "ab", {}},
      {"<#X a\0>b<#Y>"s, "[X]", {{"X", {"a"}}}},
      {"", "", {}},
  };
  Producer p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(p.Expand(c.input), c.output);
    EXPECT_EQ(p.calls, c.calls);
  }
}

TEST(PageProducer, UnansweredTagsAreRemoved) {
  Producer p;
  p.producer.set_tag_handler([](PageProducer&, const std::string&,
                                const std::vector<std::string>&, std::string&) {});
  EXPECT_EQ(p.Expand("a<#folders>b < #X y>c"), "ab c");
  p.producer.set_tag_handler(nullptr);
  EXPECT_EQ(p.Expand("a<#FOLDERS>b"), "ab");
}

// A handler may install another one while it runs: the page being expanded
// keeps the handler it started with, the next page gets the new one.
TEST(PageProducer, AHandlerMayReplaceItself) {
  Producer p;
  p.producer.set_tag_handler([](PageProducer& sender, const std::string& name,
                                const std::vector<std::string>&, std::string& replace) {
    replace = "(" + name + ")";
    sender.set_tag_handler([](PageProducer&, const std::string& tag,
                              const std::vector<std::string>&,
                              std::string& text) { text = "{" + tag + "}"; });
  });
  EXPECT_EQ(p.Expand("<#A><#B>"), "(A)(B)");
  EXPECT_EQ(p.Expand("<#A><#B>"), "{A}{B}");
}

TEST(PageProducer, EmptyFileNameGivesEmptyTextWithoutCalls) {
  Producer p;
  p.producer.set_template_file("");
  EXPECT_EQ(p.producer.ExpandTemplate(), "");
  EXPECT_TRUE(p.calls.empty());
}

// Lines are handed out a buffer of 4096 bytes at a time; a buffer filled
// completely must hold a line feed at one of its positions 2 to 4095.
TEST(PageProducer, LongLinesAndBufferRefills) {
  Producer p;
  const std::string x4093(4093, 'x'), x4094(4094, 'x'), x4095(4095, 'x');

  // Short templates are never refused, whatever their line lengths.
  EXPECT_EQ(p.Expand(x4095), x4095);
  // A 4094-byte line fits wherever it starts; so do tags around refills.
  const std::string tail(4000, 'y');
  std::string text = "<#A>\n" + x4093 + "\n" + x4094 + "\n<#B>\n" + x4094 + "\n" + tail + "<#C>";
  std::string expected = "[A]\n" + x4093 + "\n" + x4094 + "\n[B]\n" + x4094 + "\n" + tail + "[C]";
  EXPECT_EQ(p.Expand(text), expected);

  // A tag whose parameters run across many refills.
  std::string params;
  for (int i = 0; i < 3000; ++i) params.append("p").append(std::to_string(i)).append("\n");
  EXPECT_EQ(p.Expand("a<#X " + params + ">b"), "a[X]b");
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].params.size(), 3000u);
  EXPECT_EQ(p.calls[0].params.back(), "p2999");

  // Many tags, each line ending near a buffer boundary somewhere.
  text.clear();
  expected.clear();
  for (int i = 0; i < 500; ++i) {
    std::string filler(i * 7 % 300, static_cast<char>('a' + i % 26));
    text += filler + "<#T" + std::to_string(i) + " k=v>\r\n";
    expected += filler + "[T" + std::to_string(i) + "]\r\n";
  }
  EXPECT_EQ(p.Expand(text), expected);
  EXPECT_EQ(p.calls.size(), 500u);
}

TEST(PageProducer, LineTooLong) {
  struct Case {
    std::string input, message;
    std::size_t calls_before;
  };
  const std::string x4094(4094, 'x'), x4095(4095, 'x');
  const std::vector<Case> cases = {
      {std::string(5000, 'x') + "\nabc", "Line too long on line 1", 0},
      // The only line feed at position 4096 does not count.
      {x4095 + "\n", "Line too long on line 1", 0},
      {"<#A>\n\n" + x4095 + "\n<#B>", "Line too long on line 3", 1},
      {"a\n" + x4094 + "\n<#A>\r\n" + x4095 + "\n", "Line too long on line 4", 1},
  };
  Producer p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      p.Expand(c.input);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(p.calls.size(), c.calls_before);
  }
  // One byte less and the same lines are accepted.
  EXPECT_EQ(p.Expand(x4094 + "\n"), x4094 + "\n");
}

TEST(PageProducer, ErrorsCloseTheFile) {
  Producer p;
  const int open_before = OpenDescriptors();

  for (std::string path : {p.dir / "missing.html", p.dir.path(), std::string("no/such/t.html")}) {
    p.producer.set_template_file(path);
    try {
      p.producer.ExpandTemplate();
      ADD_FAILURE() << "no error for " << path;
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
  }
  EXPECT_TRUE(p.calls.empty());

  p.producer.set_template_file(p.dir / "template.html");
  EXPECT_THROW(p.Expand(std::string(5000, 'x')), FileError);

  // An error of the handler travels on unchanged.
  p.producer.set_tag_handler([](PageProducer&, const std::string& name,
                                const std::vector<std::string>&,
                                std::string&) { throw std::logic_error("handler: " + name); });
  try {
    p.Expand("a<#X>b");
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "handler: X");
  }

  EXPECT_EQ(OpenDescriptors(), open_before);
}

TEST(PageProducer, ReadsTheFileAnewEachTime) {
  Producer p;
  EXPECT_EQ(p.Expand("one <#A>"), "one [A]");
  EXPECT_EQ(p.Expand("two <#B>"), "two [B]");
}

// The demo's templates answer every tag of the album and nothing else.
TEST(PageProducer, BundledTemplatesUseEveryTag) {
  std::set<std::string> names;
  std::set<std::string> thumbs_params;
  PageProducer producer;
  producer.set_tag_handler([&](PageProducer&, const std::string& name,
                               const std::vector<std::string>& params, std::string&) {
    names.insert(name);
    if (name == "THUMBSTABLE") thumbs_params.insert(params.begin(), params.end());
  });
  for (const char* file : {"index.html", "picture.html"}) {
    producer.set_template_file(std::string(CORVELLE_SOURCE_DIR) + "/examples/templates/" + file);
    producer.ExpandTemplate();
  }
  const std::set<std::string> expected = {
      "FOLDERS",   "THUMBSTABLE", "PICNAME",    "PICTURE",     "LINK_PREV",
      "LINK_NEXT", "FOLDERNAME",  "BREADCRUMB", "PARENT_LINK", "PICINFO"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(thumbs_params, (std::set<std::string>{"captions", "lazy"}));
}

}  // namespace
}  // namespace corvelle
