// The album's picture step where a picture has more files than a
// thumbnail in the box rule: a site's original, a web copy, a crop
// thumbnail, a thumbnail at twice the box. One PictureMaker reading of the
// picture makes all of them (see thumbs/picture_maker.h).
#pragma once

#include <cstddef>
#include <string>

#include "app/album.h"
#include "app/thumbnail_step.h"
#include "thumbs/picture_maker.h"

namespace corvelle {

// Whether the files of folder.pictures[i] are made with a PictureMaker;
// the classic thumbnail step serves a picture that has a box thumbnail in
// its own format alone.
bool MakesPictureFiles(const AlbumSettings& settings, const FolderInfo& folder, std::size_t i);

// Sets `maker` up for the album: how pictures are read and the pixel limit.
void SetUpAlbumMaker(PictureMaker& maker, const AlbumSettings& settings);

// Makes the files of `folder`.pictures[i] into `folder`.target, as
// RemakeThumbnail makes a thumbnail: kept in an incremental run when the
// record shows every one current; a picture that is no plain file or
// cannot be read is told to `on_skipped` and loses its files (a site's
// original too); the reader's warnings of a picture read past damage go to
// `on_warning`. Returns whether files were made.
bool MakePictureFiles(PictureMaker& maker, const FolderInfo& folder, std::size_t i,
                      const AlbumSettings& settings, const SkippedPictureEvent& on_skipped = {},
                      const ThumbnailRecords& records = {},
                      const PictureWarningEvent& on_warning = {});

// The first part of MakePictureFiles in an incremental run: when the
// record shows every file of the picture current, puts their entries into
// this run's record and returns true. Writes nothing and opens no file.
bool KeepCurrentPictureFiles(const PictureMaker& maker, const FolderInfo& folder, std::size_t i,
                             const AlbumSettings& settings, const ThumbnailRecords& records);

// The name of the file whose key (ThumbnailFileKey) keeps two pictures'
// steps that write one file apart (see ThumbnailPool::Submit).
const std::string& PictureFilesKeyName(const FolderInfo& folder, std::size_t i);

}  // namespace corvelle
