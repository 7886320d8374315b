#pragma once
// The request policy of the platform web services: https only, plain http
// only while the setting allows it (loopback tests and local backends).
#include <memory>

#include "engine/net/WebRequest.h"

namespace KX {

struct PlatformWeb {
  static inline bool AllowPlainHttp = false;

  static const char* AllowedSchemes() { return AllowPlainHttp ? "http,https" : "https"; }
  // The request under this policy, with the given time-out (0: none).
  static std::shared_ptr<engine::WebRequest> Guard(std::shared_ptr<engine::WebRequest> request, double timeoutSeconds) {
    request->SetAllowedSchemes(AllowedSchemes());
    request->SetTimeout(timeoutSeconds);
    return request;
  }
};

}  // namespace KX
