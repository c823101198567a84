#include "settings/config.h"

namespace corvelle {

TConfig::TConfig(QObject* parent) : TPersistent(parent) {}

}  // namespace corvelle
