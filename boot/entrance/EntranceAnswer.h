#pragma once
// Readers of the configuration-service answers, apart from the routines that
// fetch them.
#include <deque>
#include <optional>
#include <string>

namespace KXW {

// The identity's entrance address with the client and bundle ids.
std::string EntranceRequestAddress();

// The base addresses of the "gold" servers of a configuration answer, in
// member order; nothing when the answer is not a JSON object.
std::optional<std::deque<std::string>> ReadAzoServers(const std::string& reply);

struct LocatedEntrance {
  bool isObject = false;
  std::optional<std::string> url;  // set for a complete https answer
};
// The entrance address a locate answer gives.
LocatedEntrance ReadLocatedEntrance(const std::string& reply);

}  // namespace KXW
