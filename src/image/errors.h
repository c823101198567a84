// The error family of the image library: a picture that cannot be made,
// read, converted or scaled ("Out of resources", "Invalid bitmap", ...).
#pragma once

#include "platform/errors.h"

namespace corvelle {

class ImageError : public Error {
 public:
  using Error::Error;
};

}  // namespace corvelle
