// The eight ways a camera stores a photograph, for the tests of turning
// pictures upright.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "image/orientation.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle::test {

// Calls `check` with a photograph marked in its quarters (WriteMarkedPhoto)
// stored in each orientation in turn, in `dir`, once read reduced and once
// exact, under a trace that names both.
inline void ForEachTurnedPhoto(
    const TempDir& dir, const std::function<void(const std::string& photo, bool exact)>& check) {
  for (int tag = 1; tag <= 8; ++tag) {
    const std::string photo = dir / ("photo" + std::to_string(tag) + ".jpg");
    WriteMarkedPhoto(photo, static_cast<Orientation>(tag));
    for (const bool exact : {false, true}) {
      SCOPED_TRACE(testing::Message() << "orientation " << tag << (exact ? ", exact" : ""));
      check(photo, exact);
    }
  }
}

}  // namespace corvelle::test
