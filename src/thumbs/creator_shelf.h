// CreatorShelf: thumbnail creators lent to one task at a time (see Shelf).
#pragma once

#include "thumbs/shelf.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {

using CreatorShelf = Shelf<ThumbnailCreator>;

}  // namespace corvelle
