// The name rules shared by the album and the thumbs command.
#include "thumbs/thumbnail_names.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/gif.h"
#include "support/heif.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

TEST(ThumbnailNames, SuffixGoesBeforeTheExtension) {
  struct Case {
    const char* picture;
    const char* suffix;
    const char* thumbnail;
  } cases[] = {
      {"IMG_07.JPG", "_thumb", "IMG_07_thumb.JPG"},
      {"/pics/beach.jpeg", "_thumb", "/pics/beach_thumb.jpeg"},
      {"archive.tar.bmp", "-small", "archive.tar-small.bmp"},
      {"beach", "_thumb", "beach_thumb"},
      {"/pics.old/beach", "_thumb", "/pics.old/beach_thumb"},
      {".jpg", "_thumb", "_thumb.jpg"},
      {"x*?.bmp", "", "x*?.bmp"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbnailName(c.picture, c.suffix), c.thumbnail) << c.picture;
  EXPECT_EQ(ThumbnailName("a.jpg"), "a_thumb.jpg");
}

// A format that is only read gets a JPEG thumbnail, or a PNG one where its
// picture declares transparency; the others keep their own format.
TEST(ThumbnailNames, ReadOnlyFormatsTakeJpegOrForTransparencyPng) {
  struct Case {
    const char* picture;
    bool transparent;
    const char* thumbnail;
  } cases[] = {
      {"logo.gif", true, "logo_thumb.png"},   {"logo.GIF", false, "logo_thumb.jpg"},
      {"scan.TIFF", true, "scan_thumb.png"},  {"scan.tif", false, "scan_thumb.jpg"},
      {"/p/x.heic", true, "/p/x_thumb.png"},  {"x.HEIF", false, "x_thumb.jpg"},
      {"x.avif", true, "x_thumb.png"},        {"a.Png", true, "a_thumb.Png"},
      {"a.webp", true, "a_thumb.webp"},       {"a.JPG", true, "a_thumb.JPG"},
      {"a.bmp", true, "a_thumb.bmp"},         {"a.gif.jpg", true, "a.gif_thumb.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbnailName(c.picture, kThumbnailSuffix, c.transparent), c.thumbnail)
        << c.picture << (c.transparent ? " (transparent)" : "");
  EXPECT_EQ(ThumbnailName("logo.gif", "_thumb@2x", true), "logo_thumb@2x.png");
}

// Only a name of a format that is only read opens its file, and then its
// header alone tells: a damaged or missing file declares nothing.
TEST(ThumbnailNames, TransparencyComesFromTheHeaderOfReadOnlyFormats) {
  test::TempDir dir;
  test::WriteBytes(dir / "clear.gif", test::LogoGif(8, 8, true));
  test::WriteBytes(dir / "solid.gif", test::LogoGif(8, 8, false));
  // A transparent GIF under a name whose format is written is not opened.
  test::WriteBytes(dir / "clear.jpg", test::LogoGif(8, 8, true));
  test::WriteBytes(dir / "clear.png", test::LogoGif(8, 8, true));
  test::TiffSpec tiff{.width = 2, .height = 1, .samples_per_pixel = 4,
                      .extra = EXTRASAMPLE_UNASSALPHA};
  tiff.samples = {1, 2, 3, 255, 4, 5, 6, 255};  // alpha declared, opaque
  test::WriteBytes(dir / "alpha.tif", test::WriteTiff(tiff));
  test::HeifPicture heic;
  heic.width = 16;
  heic.height = 16;
  heic.colour = [](int, int) { return 0x808080u; };
  heic.alpha = [](int x, int) { return std::uint8_t(x < 8 ? 0 : 255); };
  test::WriteBytes(dir / "alpha.heic", test::EncodeHeif(heic));
  heic.alpha = nullptr;
  test::WriteBytes(dir / "solid.HEIC", test::EncodeHeif(heic));
  test::WriteFile(dir / "broken.gif", "GIF89a");
  std::filesystem::create_directory(dir / "folder.gif");
  mkfifo((dir / "pipe.tif").c_str(), 0644);
  struct Case {
    const char* name;
    bool transparent;
  } cases[] = {
      {"clear.gif", true},   {"solid.gif", false},  {"clear.jpg", false},
      {"clear.png", false},  {"alpha.tif", true},   {"alpha.heic", true},
      {"solid.HEIC", false}, {"broken.gif", false}, {"missing.gif", false},
      {"folder.gif", false}, {"pipe.tif", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclaresTransparency(dir / c.name), c.transparent) << c.name;
}

// The album passes over any name that holds "_thumb"; the command only over
// base names that end in its suffix.
TEST(ThumbnailNames, AlbumAndCommandTellThumbnailsApartDifferently) {
  struct Case {
    const char* name;
    const char* suffix;  // the command's
    bool album;
    bool command;
  } cases[] = {
      {"beach_thumb.jpg", "_thumb", true, true},
      {"/pics/beach_thumb.JPG", "_thumb", true, true},
      {"beach_thumb copy.jpg", "_thumb", true, false},
      {"my_thumbnails.bmp", "_thumb", true, false},
      {"beach_THUMB.jpg", "_thumb", false, false},
      {"beach.jpg", "_thumb", false, false},
      {"beach-s.jpg", "-s", false, true},
      {"my-summer.jpg", "-s", false, false},
      {"beach_thumb", "_thumb", true, true},
      {"beach.jpg", "", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAlbumThumbnail(c.name), c.album) << c.name;
    EXPECT_EQ(HasThumbnailSuffix(c.name, c.suffix), c.command) << c.name << " / " << c.suffix;
  }
}

TEST(ThumbnailNames, PicturesAreNamedByARegisteredExtension) {
  for (const char* name : {"a.jpg", "a.JPG", "b.Jpeg", "c.bmp", ".hidden.jpg", "/x/y.BMP",
                           "dir.gif/z.jpeg", ".jpg"})
    EXPECT_TRUE(IsPictureName(name)) << name;
  // Formats that are only read take no thumbnail in their own format.
  for (const char* name : {"a.jpe", "a.gif", "a.png", "a.tif", "a.TIFF", "a.heic", "a.avif",
                           "jpg", "bmp", "a.", "a",
                           "a.jpg.txt", "a.jpg/b", ""})
    EXPECT_FALSE(IsPictureName(name)) << name;
}

TEST(ThumbnailNames, PictureFilesArePlainFiles) {
  struct Case {
    const char* name;
    std::uint32_t attributes;
    bool picture_file;
  } cases[] = {
      {"a.jpg", kAttrArchive, true},
      {"a.jpg", kAttrArchive | kAttrReadOnly, true},
      {"a.jpg", kAttrArchive | kAttrHidden, false},
      {"a.jpg", kAttrDirectory, false},
      {"a.jpg", kAttrSystem, false},
      {"a.jpg", kAttrNormal, false},
      {"a.txt", kAttrArchive, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPictureFile({c.name, c.attributes}), c.picture_file)
        << c.name << " " << c.attributes;
}

}  // namespace
}  // namespace corvelle
