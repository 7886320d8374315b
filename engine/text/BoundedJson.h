#pragma once
// JSON texts from outside with bounded nesting: a text whose containers nest
// deeper than maxDepth is no JSON (discarded, and tooDeep set). Bad text
// throws parse_error only when allowExceptions.
#include <string>

#include <nlohmann/json.hpp>

namespace engine::text {

inline nlohmann::ordered_json ParseBoundedJson(const std::string& text, int maxDepth, bool allowExceptions,
                                               bool* tooDeep = nullptr) {
  using Json = nlohmann::ordered_json;
  bool deep = false;
  Json doc = Json::parse(
      text,
      [&deep, maxDepth](int depth, Json::parse_event_t e, Json&) {
        // The n-th nested container starts at depth n - 1.
        const bool start = e == Json::parse_event_t::object_start || e == Json::parse_event_t::array_start;
        if (start && depth >= maxDepth) deep = true;
        return !deep;
      },
      allowExceptions);
  if (tooDeep) *tooDeep = deep;
  return deep ? Json(Json::value_t::discarded) : doc;
}

}  // namespace engine::text
