#pragma once
// Optional texts in the chat's JSON: absent is null, and a member of another kind fails.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace KXW::Chat::json {

using Json = nlohmann::ordered_json;

inline Json Of(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

// A missing member keeps out as it is.
inline void Read(const Json& j, const char* name, std::optional<std::string>& out) {
  auto it = j.find(name);
  if (it == j.end()) return;
  if (it->is_null()) {
    out.reset();
  } else if (it->is_string()) {
    out = it->get<std::string>();
  } else {
    throw std::runtime_error(std::string("member of the wrong kind: ") + name);
  }
}

inline std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace KXW::Chat::json
