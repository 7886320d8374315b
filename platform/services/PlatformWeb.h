#pragma once
// The request policy of the platform web services: https only, plain http
// only while the setting allows it (loopback tests and local backends), and no
// credentials carried to another host by a redirect.
#include <memory>

#include "engine/net/WebRequest.h"

namespace KX {

struct PlatformWeb {
  static inline bool AllowPlainHttp = false;

  static const char* AllowedSchemes() { return AllowPlainHttp ? "http,https" : "https"; }
  // The request under this policy, with the given time-out (0: none). One that
  // carries credentials follows no redirect to another host.
  static std::shared_ptr<engine::WebRequest> Guard(std::shared_ptr<engine::WebRequest> request, double timeoutSeconds,
                                                   bool carriesCredentials) {
    request->SetAllowedSchemes(AllowedSchemes());
    request->SetTimeout(timeoutSeconds);
    request->SetCarriesCredentials(carriesCredentials);
    return request;
  }
};

}  // namespace KX
