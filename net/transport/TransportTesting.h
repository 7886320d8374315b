#pragma once
// Helpers shared by the transport's tests: captured engine-log lines, random bytes.
#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "net/transport/TransportError.h"

namespace Net::TestUtil {

// Records every engine-log line while alive. The lines live in shared state,
// since a socket thread may still be inside the handler when it is removed.
class LogCapture {
 public:
  struct Line {
    engine::LogType type;
    std::string message;
  };
  LogCapture() : m_State(std::make_shared<State>()) {
    m_Id = engine::Log::AddAnyThreadHandler(
        [state = m_State](const std::string& m, const std::string&, engine::LogType t) {
          std::lock_guard lock(state->lock);
          state->lines.push_back({t, m});
        });
  }
  ~LogCapture() { engine::Log::RemoveHandler(m_Id); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const {
    std::lock_guard lock(m_State->lock);
    return m_State->lines;
  }
  bool Has(engine::LogType type, const std::string& text) const {
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.type == type && l.message == text; });
  }
  bool Contains(const std::string& fragment) const {
    const auto lines = Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const Line& l) { return l.message.find(fragment) != std::string::npos; });
  }

 private:
  struct State {
    std::mutex lock;
    std::vector<Line> lines;
  };
  std::shared_ptr<State> m_State;
  int m_Id = 0;
};

inline Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

inline Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace Net::TestUtil
