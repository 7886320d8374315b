#include "boot/identity/AnalyticsSettings.h"

#include <cstdio>
#include <mutex>

namespace {

// Placeholders of the right form until a build sets its own.
struct Settings {
  std::mutex mutex;
  std::string appToken;
  std::vector<std::string> appSecret;
  std::vector<std::string> eventTokens;
  Settings() { Reset(); }
  void Reset() {
    appToken = "placeholder1";
    appSecret = {"1", "1000000001", "1000000002", "1000000003", "1000000004"};
    eventTokens.clear();
    for (int i = 1; i <= 20; ++i) {
      char token[8];
      std::snprintf(token, sizeof token, "evt%03d", i);
      eventTokens.emplace_back(token);
    }
  }
};

Settings& S() {
  static Settings s;
  return s;
}

template <class T>
T Read(T Settings::*field) {
  std::lock_guard lock(S().mutex);
  return S().*field;
}

template <class T>
void Write(T Settings::*field, T value) {
  std::lock_guard lock(S().mutex);
  S().*field = std::move(value);
}

}  // namespace

std::string AnalyticsSettings::AdjustAppToken() { return Read(&Settings::appToken); }
void AnalyticsSettings::SetAdjustAppToken(std::string token) { Write(&Settings::appToken, std::move(token)); }
std::vector<std::string> AnalyticsSettings::AdjustAppSecret() { return Read(&Settings::appSecret); }
void AnalyticsSettings::SetAdjustAppSecret(std::vector<std::string> secret) {
  Write(&Settings::appSecret, std::move(secret));
}
std::vector<std::string> AnalyticsSettings::BootEventTokens() { return Read(&Settings::eventTokens); }
void AnalyticsSettings::SetBootEventTokens(std::vector<std::string> tokens) {
  Write(&Settings::eventTokens, std::move(tokens));
}
void AnalyticsSettings::ResetForTests() {
  std::lock_guard lock(S().mutex);
  S().Reset();
}
