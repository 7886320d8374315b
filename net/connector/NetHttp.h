#pragma once
// Fire-and-forget POSTs for reports: each runs as a routine of the routine
// manager; the answer's body is dropped, failures go to the error callback.
#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "engine/runtime/Routine.h"

namespace KXW {

class NetHttp {
 public:
  using Fields = std::map<std::string, std::string>;
  using ErrorCallback = std::function<void(const std::string&)>;

  // Engine-clock seconds a POST may take before it fails as timed out; 0: none.
  static inline std::atomic<double> Timeout{30.0};

  static void Post(const std::string& url, const Fields& fields, ErrorCallback errorCallback);
  static void Post(const std::string& url, const std::string& jsonData, const Fields& headers,
                   ErrorCallback errorCallback);

  static engine::Routine DoPost(std::string url, Fields fields, ErrorCallback errorCallback);
  static engine::Routine DoPost(std::string url, std::string jsonData, Fields headers, ErrorCallback errorCallback);
};

}  // namespace KXW
