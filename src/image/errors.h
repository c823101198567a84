// Exception classes of the image and thumbnail code.
#pragma once

#include "platform/errors.h"

namespace corvelle {

// The error of the image and thumbnail code; carries a message text only.
class EVavoravaError : public Exception {
 public:
  using Exception::Exception;
};

// The resource error of NewImage: a size that cannot be allocated.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A picture that the toolkit side cannot take ("Invalid bitmap", ...).
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A stream that cannot be opened, created, read or written.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace corvelle
