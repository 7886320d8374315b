#pragma once
// Optional texts in the chat's JSON: absent is null, and a member of another kind fails.
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/text/BoundedJson.h"

namespace KXW::Chat::json {

using Json = nlohmann::ordered_json;

// Texts from peers nest no deeper than this (a session record, the deepest
// text of ours, needs five levels).
constexpr int kMaxDepth = 16;

// The text's JSON, or a discarded value when it is none or nests too deep.
inline Json Parse(const std::string& text, bool* tooDeep = nullptr) {
  return engine::text::ParseBoundedJson(text, kMaxDepth, false, tooDeep);
}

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
