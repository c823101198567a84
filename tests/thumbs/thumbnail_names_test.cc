// The name rules shared by the album and the thumbs command.
#include "thumbs/thumbnail_names.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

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
