// The album's pages as a browser shows them: one picture of every format
// made into a site and into an album in place with the bundled templates,
// then every page loaded in headless Chromium (its path is the
// CORVELLE_CHROMIUM definition), which must show every picture that a page
// names: each <img> loaded, with a width.
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/format_samples.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// A page that loads each page of `pages` in turn in a frame, lets every
// picture on it load (lazily loaded ones too), and writes one line per
// <img> into its <pre id="out">: the page, the file that the browser chose
// for it (of its srcset, where it has one) and its natural width, 0 for one
// that did not load; "DONE" last. Chromium must let files read files
// (--allow-file-access-from-files) for the frame's document to be seen.
std::string CheckerPage(const std::vector<std::string>& pages) {
  std::string list;
  for (const std::string& page : pages) list += "\"file://" + page + "\",";
  return R"(<!DOCTYPE html>
<html><body><iframe id="frame" width="1280" height="2000"></iframe><pre id="out"></pre>
<script>
const pages = [)" +
         list + R"(];
const frame = document.getElementById("frame");
const lines = [];
function settled(img) {
  if (img.complete) return Promise.resolve();
  return new Promise(done => {
    img.addEventListener("load", done);
    img.addEventListener("error", done);
    setTimeout(done, 10000);
  });
}
async function check(page) {
  await new Promise(done => { frame.onload = done; frame.src = page; });
  const pictures = [...frame.contentDocument.images];
  if (pictures.length === 0) lines.push(page + "\t(none)\t0");
  for (const img of pictures) img.loading = "eager";
  await Promise.all(pictures.map(settled));
  for (const img of pictures)
    lines.push(page + "\t" + (img.currentSrc || img.src) + "\t" + img.naturalWidth);
}
(async () => {
  try {
    for (const page of pages) await check(page);
    lines.push("DONE");
  } catch (error) {
    lines.push("FAILED " + error);
  }
  document.getElementById("out").textContent = lines.join("\n");
})();
</script></body></html>
)";
}

// What headless Chromium's document of `url` is once its scripts have run,
// on a screen of `scale` device pixels to a CSS pixel; it is stopped after
// two minutes.
std::string DomOf(const std::string& url, const std::string& profile, int scale) {
  const std::string command =
      "timeout -k 10 120 '" CORVELLE_CHROMIUM
      "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --allow-file-access-from-files --window-size=1280,2000 --virtual-time-budget=30000"
      " --force-device-scale-factor=" +
      std::to_string(scale) + " --user-data-dir='" + profile + "' --dump-dom '" + url +
      "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(chromium cannot be started)";
  std::string dom;
  std::array<char, 4096> buffer;
  while (const std::size_t count = fread(buffer.data(), 1, buffer.size(), pipe))
    dom.append(buffer.data(), count);
  pclose(pipe);
  return dom;
}

struct Picture {
  std::string file;  // the address that the browser loaded, file:// taken off
  int width = 0;
};

std::string WithoutFileScheme(std::string address) {
  if (address.starts_with("file://")) address.erase(0, 7);
  return address;
}

// The pictures that the checker page found, by the path of their page;
// false when it did not get to its end.
bool ReadChecks(const std::string& dom, std::map<std::string, std::vector<Picture>>& pictures) {
  const std::string_view kStart = "<pre id=\"out\">";
  const std::size_t start = dom.find(kStart);
  const std::size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) return false;
  std::istringstream lines(dom.substr(start + kStart.size(), end - start - kStart.size()));
  bool done = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "DONE") done = true;
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    pictures[WithoutFileScheme(line.substr(0, first))].push_back(
        {WithoutFileScheme(line.substr(first + 1, second - first - 1)),
         std::stoi(line.substr(second + 1))});
  }
  return done;
}

// On a plain screen and on a sharp one, whose thumbnails come from the
// srcset's 2x files.
TEST(BrowserPages, EveryPictureOfEveryFormatLoads) {
  test::TempDir dir;
  const std::string source = dir / "pictures";
  fs::create_directory(source);
  test::WriteEveryFormat(source, 96, 64);
  fs::copy(source, dir / "in-place");

  const CliResult site = RunCli({"album", source, "-q", "--output", dir / "site"});
  ASSERT_EQ(site.exit_code, 0) << site.err;
  const CliResult in_place = RunCli({"album", dir / "in-place", "-q", "--all-formats"});
  ASSERT_EQ(in_place.exit_code, 0) << in_place.err;

  std::vector<std::string> pages;
  for (const std::string& album : {dir / "site", dir / "in-place"}) {
    pages.push_back(album + "/index.html");
    for (std::string_view extension : test::kEveryFormat)
      pages.push_back(album + "/" + std::string(extension) + ".html");
  }
  // A page whose picture is missing, to show that the check sees one.
  const std::string control = dir / "control.html";
  test::WriteFile(control, "<img src=\"missing.png\">");
  std::vector<std::string> checked = pages;
  checked.push_back(control);
  test::WriteFile(dir / "check.html", CheckerPage(checked));

  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const std::string dom =
        DomOf("file://" + dir / "check.html", dir / ("profile" + std::to_string(scale)), scale);
    std::map<std::string, std::vector<Picture>> pictures;
    ASSERT_TRUE(ReadChecks(dom, pictures)) << dom;

    ASSERT_EQ(pictures[control].size(), 1u);
    EXPECT_EQ(pictures[control][0].width, 0);
    for (const std::string& page : pages) {
      SCOPED_TRACE(page);
      const std::vector<Picture>& shown = pictures[page];
      // An index shows a thumbnail of each picture; a picture page at least
      // its picture.
      EXPECT_GE(shown.size(), page.ends_with("index.html") ? std::size(test::kEveryFormat) : 1u);
      for (const Picture& picture : shown) {
        EXPECT_GT(picture.width, 0) << picture.file;
        EXPECT_TRUE(picture.file.starts_with(fs::path(page).parent_path().string() + "/"))
            << picture.file;
      }
    }
    // The site's thumbnails for a sharp screen are the ones loaded there.
    for (const Picture& thumbnail : pictures[dir / "site/index.html"])
      EXPECT_EQ(thumbnail.file.find("@2x") != std::string::npos, scale == 2) << thumbnail.file;
  }
}

}  // namespace
}  // namespace corvelle
