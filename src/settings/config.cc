/*
 * Config adds nothing at run time; its settings are MEMBER-bound properties.
 */
#include "settings/config.h"

namespace corvelle {

Config::Config(QObject* parent) : Persistent(parent) {}

}  // namespace corvelle
