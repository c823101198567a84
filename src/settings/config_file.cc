#include "settings/config_file.h"

#include <QFile>

#include "platform/directory.h"
#include "settings/config.h"
#include "settings/xml_serializer.h"

namespace corvelle {

ConfigFields LoadConfigFields(const QString& path) {
  ConfigFields fields;
  if (!FileExists(QFile::encodeName(path).toStdString())) return fields;
  std::unique_ptr<Config> config = LoadObjectFromXMLFile<Config>(path);
  fields.root_folder = config->last_dir;
  fields.main_template = config->last_main_template;
  fields.picture_template = config->last_picture_template;
  fields.width = config->thumb_width;
  fields.height = config->thumb_height;
  fields.columns = config->cols;
  return fields;
}

void StoreConfigFields(const ConfigFields& fields, const QString& path) {
  Config config;
  config.last_dir = fields.root_folder;
  config.last_main_template = fields.main_template;
  config.last_picture_template = fields.picture_template;
  config.thumb_width = fields.width;
  config.thumb_height = fields.height;
  config.cols = fields.columns;
  SaveObjectToXMLFile(config, path);
}

}  // namespace corvelle
