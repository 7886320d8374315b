#pragma once
// A web service's answer as logs, events and callbacks may show it: a readable
// answer with every secret member blanked, however deep and whatever the case
// of its name; an unreadable one by its length alone, since nothing tells what
// it carries.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/text/BoundedJson.h"

namespace KX {

inline bool IsSecretAnswerKey(std::string_view key) {
  static constexpr std::string_view kSecretKeys[] = {"access_token", "account_password", "refresh_token", "password"};
  for (std::string_view secret : kSecretKeys) {
    if (key.size() == secret.size() &&
        std::equal(key.begin(), key.end(), secret.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return true;
  }
  return false;
}

// Null and empty values stay, so a missing token still shows as missing.
inline void BlankSecrets(nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const bool empty = it->is_null() || (it->is_string() && it->get<std::string>().empty());
      if (IsSecretAnswerKey(it.key()) && !empty) *it = "***";
      else BlankSecrets(*it);
    }
  } else if (value.is_array()) {
    for (auto& element : value) BlankSecrets(element);
  }
}

// maxDepth: the nesting the service's own reader accepts. A readable answer is
// shown as parsed, never as sent: a repeated member must not bring back a secret.
inline std::string ShownAnswer(const std::string& answer, int maxDepth) {
  auto doc = engine::text::ParseBoundedJson(answer, maxDepth, false);
  if (doc.is_discarded()) return "(unreadable answer of " + std::to_string(answer.size()) + " bytes, withheld)";
  BlankSecrets(doc);
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace KX
