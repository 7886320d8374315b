#include "map/core/MapDataUtils.h"

#include "engine/text/Parse.h"

namespace KXW::Map::Utils {

bool ParseFloat(std::optional<std::string_view> text, float& val) {
  val = 0;
  if (!text || text->empty()) return false;
  return engine::text::TryParseFloat(*text, val);
}

bool ParseInt(std::optional<std::string_view> text, int32_t& val) {
  val = 0;
  if (!text || text->empty()) return false;
  return engine::text::TryParseInt32(*text, val);
}

}  // namespace KXW::Map::Utils
