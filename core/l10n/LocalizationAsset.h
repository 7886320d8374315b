#pragma once
// The editor's localisation asset: one key-to-text dictionary. Run-time texts
// come from the table files; nothing at run time reads this asset.
#include <string>

#include "core/l10n/SerializableDictionary.h"
#include "engine/scene/Object.h"

namespace KXW::Localization {

class LocalizationDictionary : public SerializableDictionary<std::string, std::string> {};

class LocalizationAsset : public engine::Object {
 public:
  using engine::Object::Object;
  LocalizationDictionary LocalizationDic;
};

}  // namespace KXW::Localization
