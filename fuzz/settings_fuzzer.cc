// The settings file reader: config.xml as the window reads it at start, and
// the general object reader on the same document taken for a list (which
// creates objects of the classes the document names).
#include <cstdint>
#include <string>

#include <QString>

#include "fuzz_support.h"
#include "platform/errors.h"
#include "settings/config_file.h"
#include "settings/persistent.h"
#include "settings/xml_serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static const std::string path = fuzz::ScratchFolder() + "/config.xml";
  fuzz::WriteBytes(path, data, size);
  const QString file_name = QString::fromStdString(path);
  try {
    LoadAlbumSettings(file_name);
  } catch (const Error&) {
  }
  try {
    LoadObjectFromXmlFile<ObjectList>(file_name);
  } catch (const Error&) {
  }
  return 0;
}
