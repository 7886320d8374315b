#pragma once
// The entrance values the bundle layer reads, kept in the preferences under
// "Entrance_Info_" + name (empty when absent).
#include <string>

#include "engine/io/Preferences.h"

namespace AB {

inline std::string EntranceValue(const std::string& name) {
  return engine::Preferences::GetString("Entrance_Info_" + name, "");
}

}  // namespace AB
