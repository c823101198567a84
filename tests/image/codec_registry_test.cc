/*
 * Checks streams, file reading and writing through a codec, the global extension registry,
 * image-layer set-up, progress reporting and the numeric helpers. MemoryStream and FileStream are
 * driven directly, and their failures are checked as FileError messages that name the path and the
 * system error text. Codecs reach files through their own WriteFile and ReadFile, or through
 * SaveImageFile and LoadImageFile, which pick a codec by extension. The Registry fixture registers
 * its formats once for the whole program, so every registry expectation depends on that order.
 * ReportProgress is traced case by case and then through a loop of rows.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "image/integer_math.h"
#include "image/progress.h"
#include "image/registry.h"
#include "image/rounding.h"
#include "image/stream.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "test_codec.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

using test::ErrorAsNobody;
using test::ErrorOf;
using test::TempDir;
using test::WriteFile;

// A codec that reads and writes nothing.
class EmptyCodec : public Codec {
 public:
  // The name returned here is the one that Append's error message quotes below.
  std::string Name() const override { return "TOther"; }
  bool CanRead(Stream&) const override { return false; }
  void Read(Stream&, Image&, const ProgressEvent&) const override {}
  void Write(const Image&, Stream&, const ProgressEvent&) const override {}
};

// Shared pointers let the registry hold these codecs, while the tests compare lookup results by
// the raw pointer from get().
const auto kTestCodec = std::make_shared<const TestCodec>();
const auto kOtherCodec = std::make_shared<const EmptyCodec>();

TEST(MemoryStream, ReadWriteSeek) {
  MemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(4);
  char buffer[256] = {};
  // Read returns the count it actually got: from position 4 of 6 bytes only 2 remain, and a second
  // read at the end gets 0.
  EXPECT_EQ(s.Read(buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(s.Read(buffer, 8), 0u);
  s.SetPosition(100);  // past the end: reads give nothing, writes leave a gap
  EXPECT_EQ(s.Read(buffer, 1), 0u);
  s.WriteBuffer("x", 1);
  // Writing 1 byte at position 100 grows the size to 101, and the gap in between reads back as
  // zero bytes.
  EXPECT_EQ(s.Size(), 101);
  EXPECT_EQ(s.Data()[50], 0);
  s.SetPosition(0);
  // Unlike Read, ReadBuffer does not return a short count: asking for 200 of the 101 bytes throws.
  EXPECT_EQ(ErrorOf<FileError>([&] { s.ReadBuffer(buffer, 200); }), "Stream read error");
  EXPECT_EQ(ErrorOf<FileError>([&] { s.SetPosition(-1); }), "Stream seek error");
  // Position plus 4 would pass the int64 maximum, so the write is refused and the size stays at
  // 101.
  s.SetPosition(std::numeric_limits<std::int64_t>::max() - 2);
  EXPECT_EQ(ErrorOf<FileError>([&] { s.WriteBuffer("abcd", 4); }), "Stream write error");
  EXPECT_EQ(s.Size(), 101);
}

TEST(FileStream, ReadsWritesAndNamesFailures) {
  TempDir dir;
  {
    // The inner block destroys the writer before the same file is opened again for reading.
    FileStream out(dir / "a.bin", FileStream::Mode::kCreate);
    out.WriteBuffer("hello", 5);
    EXPECT_EQ(out.Position(), 5);
  }
  FileStream in(dir / "a.bin", FileStream::Mode::kOpenRead);
  EXPECT_EQ(in.Size(), 5);
  in.SetPosition(1);
  char buffer[8] = {};
  EXPECT_EQ(in.Read(buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "ello");
  // A stream opened with kOpenRead refuses writes with the same message that MemoryStream uses.
  EXPECT_EQ(ErrorOf<FileError>([&] { in.WriteBuffer("x", 1); }), "Stream write error");

  std::string missing = dir / "missing.jpg";
  // The message quotes the path and then adds the system text for the errno; a missing folder on
  // create also gives ENOENT.
  EXPECT_EQ(ErrorOf<FileError>([&] { FileStream(missing, FileStream::Mode::kOpenRead); }),
            "Cannot open file \"" + missing + "\". " + SystemErrorText(ENOENT));
  std::string nowhere = dir / "no/such/folder.bmp";
  EXPECT_EQ(ErrorOf<FileError>([&] { FileStream(nowhere, FileStream::Mode::kCreate); }),
            "Cannot create file \"" + nowhere + "\". " + SystemErrorText(ENOENT));
}

// Creating a file in a folder without write permission, as an unprivileged
// user (the tests may run as root, who may write anywhere).
TEST(FileStream, CreateDeniedNamesTheReason) {
  TempDir dir;
  fs::create_directory(dir / "locked");
  // 0755 lets the unprivileged child get into the temporary folder, and 0555 leaves "locked"
  // readable but not writable.
  chmod(dir.path().c_str(), 0755);
  chmod((dir / "locked").c_str(), 0555);
  std::string target = dir / "locked/out.bmp";
  // The write runs in a child process as another user; its captured output holds the message of
  // the FileError it raised.
  test::ChildResult child = ErrorAsNobody<FileError>([&] {
    Image image;
    EmptyCodec().WriteFile(image, target);
  });
  // The child must have exited normally with code 0 before its output is compared.
  ASSERT_TRUE(child.exited());
  ASSERT_EQ(child.exit_code, 0);
  const std::string& message = child.output;
  EXPECT_EQ(message, "Cannot create file \"" + target + "\". " + SystemErrorText(EACCES));
  // The failed create leaves no file behind.
  EXPECT_FALSE(fs::exists(target));
}

TEST(Files, ACodecReadsAndWritesFilesWhateverTheirExtension) {
  TempDir dir;
  // A codec that writes nothing leaves the file created empty.
  Image plain;
  plain.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  WriteFile(dir / "old.bmp", "old contents");
  // Writing truncates the old file even though this codec writes no bytes.
  EmptyCodec().WriteFile(plain, dir / "old.bmp");
  EXPECT_EQ(fs::file_size(dir / "old.bmp"), 0u);

  // The writer is the codec's, whatever the extension says.
  const TestCodec codec;
  Image picture;
  picture.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
  picture.SetPixelIndex(0, 0, 42);
  codec.WriteFile(picture, dir / "picture.jpg");
  // One 1 x 1 gray pixel takes 2 bytes, the letter T and the index, as the registry test below
  // shows.
  EXPECT_EQ(fs::file_size(dir / "picture.jpg"), 2u);
  Image loaded;
  codec.ReadFile(dir / "picture.jpg", loaded);
  EXPECT_EQ(loaded.GetPixelIndex(0, 0), 42);

  // The reader is not asked whether it can read the stream: it fails itself.
  WriteFile(dir / "other.bin", "XY");
  // ReadFile leaves the format check to the codec's Read, which throws its own ImageError.
  EXPECT_EQ(ErrorOf<ImageError>([&] { codec.ReadFile(dir / "other.bin", loaded); }),
            "Not a test picture");
  std::string missing = dir / "missing.jpg";
  EXPECT_EQ(ErrorOf<FileError>([&] { codec.ReadFile(missing, loaded); }),
            "Cannot open file \"" + missing + "\". " + SystemErrorText(ENOENT));

  // The bytes T and 1 form a stream that TestCodec accepts.
  MemoryStream signature(std::vector<std::uint8_t>{'T', 1});
  signature.SetPosition(0);
  EXPECT_TRUE(codec.CanRead(signature));
  // CanRead puts the position back where it found it.
  EXPECT_EQ(signature.Position(), 0);
  EXPECT_FALSE(EmptyCodec().CanRead(signature));
  // A codec that cannot read the stream still reports one image in it.
  EXPECT_EQ(EmptyCodec().ImageCount(signature), 1);
  // A codec without multi-image support refuses Append and names itself by Name().
  EXPECT_EQ(ErrorOf<ImageError>([&] { EmptyCodec().Append(plain, signature, {}); }),
            "The TOther format does not support multiple images");
}

class Registry : public ::testing::Test {
 protected:
  // The registry is global: register once for the whole program, in the
  // start-up order (a later "jpg" for another class must lose).
  static void SetUpTestSuite() {
    // The static flag keeps the global registry from getting duplicate entries if suite set-up
    // runs more than once.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCodec("BMP", "Bitmap file", kOtherCodec);
    RegisterCodec("JPG", "JPEG", kTestCodec);
    RegisterCodec("jpeg", "JPEG", kTestCodec);
    // Lookup ignores case, so this "jpg" clashes with "JPG" above; the expectations below show
    // that the earlier registration wins.
    RegisterCodec("jpg", "JPEG", kOtherCodec);
  }
};

TEST_F(Registry, FindsByLastExtensionOrWholeName) {
  struct Case {
    const char* name;
    const Codec* expected;
  };
  // Only the text after the last dot of the final path component counts. A name with no dot is
  // matched as a whole, while a trailing dot, an empty name or a trailing slash find nothing.
  const Case cases[] = {
      {"/pics/Beach.jpeg", kTestCodec.get()}, {"photo.Jpg", kTestCodec.get()},
      {"scan.BMP", kOtherCodec.get()},         {"archive.tar.bmp", kOtherCodec.get()},
      {"jpg", kTestCodec.get()},               {"JPEG", kTestCodec.get()},
      {"/dir.jpg/file", nullptr},              {"readme.txt", nullptr},
      {"picture.", nullptr},                   {"", nullptr},
      {"dir.bmp/", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindCodec(c.name).get(), c.expected) << c.name;
}

TEST_F(Registry, ListsEveryExtensionWithItsDescriptionInOrder) {
  std::vector<std::pair<std::string, std::string>> listed;
  for (const RegisteredFormat& format : RegisteredFormats())
    listed.emplace_back(format.extension, format.description);
  // The listing keeps the registration order and shows every extension in capitals, the losing
  // lowercase "jpg" included.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BMP", "Bitmap file"}, {"JPG", "JPEG"}, {"JPEG", "JPEG"}, {"JPG", "JPEG"}};
  EXPECT_EQ(listed, expected);
}

TEST_F(Registry, FindsTheCodecOrNamesTheExtension) {
  std::shared_ptr<const Codec> codec = CodecForFile("x/holiday.JPG");
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->Name(), "TTestGraphic");
  // The message keeps the extension as written, dot included; with no extension it is empty,
  // leaving two spaces.
  EXPECT_EQ(ErrorOf<ImageError>([] { CodecForFile("anim.GiF"); }),
            "Graphic files of .GiF format are not supported or not registered");
  EXPECT_EQ(ErrorOf<ImageError>([] { CodecForFile("noext"); }),
            "Graphic files of  format are not supported or not registered");
}

TEST_F(Registry, LoadsAndSavesFilesByExtension) {
  TempDir dir;
  Image picture;
  picture.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
  picture.SetPixelIndex(0, 0, 9);
  SaveImageFile(picture, dir / "nine.jpeg");
  // The file holds T followed by the pixel index 9.
  EXPECT_EQ(test::ReadFile(dir / "nine.jpeg"), std::string("T\x09", 2));
  Image loaded;
  LoadImageFile(dir / "nine.jpeg", loaded);
  EXPECT_EQ(loaded.GetPixelIndex(0, 0), 9);

  // An unknown format fails before the file is touched.
  WriteFile(dir / "keep.gif", "old");
  // The codec is chosen before the file is opened, so the existing file keeps its contents.
  EXPECT_EQ(ErrorOf<ImageError>([&] { SaveImageFile(picture, dir / "keep.gif"); }),
            "Graphic files of .gif format are not supported or not registered");
  EXPECT_EQ(test::ReadFile(dir / "keep.gif"), "old");
  EXPECT_EQ(ErrorOf<ImageError>([&] { LoadImageFile(dir / "keep.gif", loaded); }),
            "Graphic files of .gif format are not supported or not registered");
  // The failed load leaves the earlier image untouched.
  EXPECT_EQ(loaded.GetPixelIndex(0, 0), 9);
}

TEST(ImageLayer, NestedSetUpAndMissingSetUp) {
  // An inner set-up scope leaves the outer one's palettes in place.
  InitializeImageLayer();
  // Set-up and tear-down nest: this extra pair leaves the set-up done by the global environment in
  // force.
  FinalizeImageLayer();
  EXPECT_EQ(DefaultPalette(ImageFormat::kGray4).count, 16);

  // Without set-up a palette image cannot be made, and says why.
  EXPECT_EXIT(
      {
        FinalizeImageLayer();
        Image image;
        image.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 0, 0);
        std::string message = ErrorOf<Error>(
            [&] { image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 0, 0); });
        bool ok = message == "The image layer is not set up: call InitializeImageLayer first" &&
                  image.empty();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Progress, PercentsAndCalls) {
  std::vector<int> calls;
  const void* seen = nullptr;
  ProgressEvent record = [&](const void* sender, int percent) {
    seen = sender;
    calls.push_back(percent);
  };
  // An empty or null callback makes no call and returns 0.
  EXPECT_EQ(ReportProgress(nullptr, 5, 0, 9, kNoPercent, ProgressEvent()), 0);
  EXPECT_EQ(ReportProgress(nullptr, 77, 0, 100, kNoPercent, nullptr), 0);

  struct Case {
    int value, min, max;
    int last;
    int percent;
    bool called;
  };
  // The percent is truncated and clamped to 0..100: 5 in 0..9 gives 500 / 9 = 55. An empty range
  // gives 0, and a percent equal to last returns it without calling. The full int range is handled
  // without overflow.
  const Case cases[] = {
      {5, 0, 9, -1, 55, true},       {150, 0, 100, -1, 100, true},
      {-5, 0, 100, -1, 0, true},     {3, 7, 7, -1, 0, true},
      {0, 0, 0, -1, 0, true},        {5, 0, 9, 55, 55, false},
      {INT_MAX, INT_MIN, INT_MAX, -1, 100, true},  // no overflow
  };
  int sender = 0;
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(ReportProgress(&sender, c.value, c.min, c.max, c.last, record), c.percent);
    EXPECT_EQ(calls.size(), c.called ? 1u : 0u) << c.value;
  }
  EXPECT_EQ(seen, &sender);

  // A reporting loop over ten rows.
  calls.clear();
  int last = ReportProgress(&sender, 0, 0, 100, kNoPercent, record);
  // Row 0 repeats the 0 already reported and is skipped. Rows 1 to 9 give 11 to 100, and the
  // closing call passes kNoPercent, so 100 is reported a second time.
  for (int row = 0; row < 10; ++row) last = ReportProgress(&sender, row, 0, 9, last, record);
  ReportProgress(&sender, 100, 0, 100, kNoPercent, record);
  EXPECT_EQ(calls, (std::vector<int>{0, 11, 22, 33, 44, 55, 66, 77, 88, 100, 100}));
}

TEST(Numeric, ClampOddAndTrunc) {
  // When the bounds are crossed the upper one wins: 5 in [10, 0] gives 0.
  EXPECT_EQ(Clamp(5, 10, 0), 0);
  EXPECT_EQ(Clamp(-1, 0, 100), 0);
  EXPECT_EQ(Clamp(101, 0, 100), 100);
  EXPECT_EQ(Clamp(50, 0, 100), 50);
  EXPECT_TRUE(IsOdd(-3));
  EXPECT_FALSE(IsOdd(-4));
  EXPECT_TRUE(IsOdd(INT_MIN + 1));

  struct RoundCase {
    long double x;
    int ceil, floor;
    std::int64_t trunc;
  };
  // Ceil and floor round toward plus and minus infinity, SafeTrunc toward zero: -2.5 gives -2, -3
  // and -2.
  const RoundCase rounds[] = {{2.5L, 3, 2, 2}, {-2.5L, -2, -3, -2}, {4.0L, 4, 4, 4},
                              {-0.1L, 0, -1, 0}, {0.0L, 0, 0, 0}};
  for (const RoundCase& c : rounds) {
    EXPECT_EQ(CeilInt(c.x), c.ceil) << static_cast<double>(c.x);
    EXPECT_EQ(FloorInt(c.x), c.floor);
    EXPECT_EQ(SafeTrunc(c.x), c.trunc);
  }
  // -2^63 fits in int64 and is taken; 2^63 in the list below does not fit.
  EXPECT_EQ(SafeTrunc(-9223372036854775808.0L), INT64_MIN);
  for (long double bad : {std::numeric_limits<long double>::quiet_NaN(),
                          std::numeric_limits<long double>::infinity(), 9223372036854775808.0L,
                          -1e30L}) {
    EXPECT_EQ(ErrorOf<Error>([&] { SafeTrunc(bad); }), "Numeric unit: Error in SafeTrunc.");
  }
  // A result beyond 32 bits is refused, not wrapped.
  EXPECT_EQ(ErrorOf<Error>([] { CeilInt(3e9L); }), "Numeric unit: Error in SafeTrunc.");
}

}  // namespace
}  // namespace corvelle
