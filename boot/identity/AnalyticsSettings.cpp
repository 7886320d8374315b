/*
 * Keeps the analytics tokens in one process-wide object guarded by a single mutex. The getters and
 * setters pass a member pointer to Read or Write, which lock, then copy the field out or move the
 * new value in. A caller therefore owns its copy, and a later set does not change it.
 */
#include "boot/identity/AnalyticsSettings.h"

#include <cstdio>
#include <mutex>

namespace {

// Placeholders of the right form until a build sets its own.
struct AnalyticsSettingsValues {
  std::mutex mutex;
  std::string appToken;
  std::vector<std::string> appSecret;
  std::vector<std::string> eventTokens;
  AnalyticsSettingsValues() { Reset(); }
  // Takes no lock itself: the constructor runs inside the static's one-time initialisation, and
  // ResetForTests holds the mutex around the call.
  void Reset() {
    appToken = "placeholder1";
    appSecret = {"1", "1000000001", "1000000002", "1000000003", "1000000004"};
    eventTokens.clear();
    for (int i = 1; i <= 20; ++i) {
      // "evt", three digits and the terminator need 7 bytes; i = 7 gives "evt007".
      char token[8];
      std::snprintf(token, sizeof token, "evt%03d", i);
      eventTokens.emplace_back(token);
    }
  }
};

AnalyticsSettingsValues& TheAnalyticsSettings() {
  static AnalyticsSettingsValues s;
  return s;
}

template <class T>
T Read(T AnalyticsSettingsValues::*field) {
  std::lock_guard lock(TheAnalyticsSettings().mutex);
  // The copy is made before the lock is released, so no writer can change the field halfway
  // through.
  return TheAnalyticsSettings().*field;
}

template <class T>
void Write(T AnalyticsSettingsValues::*field, T value) {
  std::lock_guard lock(TheAnalyticsSettings().mutex);
  TheAnalyticsSettings().*field = std::move(value);
}

}  // namespace

std::string AnalyticsSettings::AdjustAppToken() { return Read(&AnalyticsSettingsValues::appToken); }
void AnalyticsSettings::SetAdjustAppToken(std::string token) { Write(&AnalyticsSettingsValues::appToken, std::move(token)); }
std::vector<std::string> AnalyticsSettings::AdjustAppSecret() { return Read(&AnalyticsSettingsValues::appSecret); }
void AnalyticsSettings::SetAdjustAppSecret(std::vector<std::string> secret) {
  Write(&AnalyticsSettingsValues::appSecret, std::move(secret));
}
std::vector<std::string> AnalyticsSettings::BootEventTokens() { return Read(&AnalyticsSettingsValues::eventTokens); }
void AnalyticsSettings::SetBootEventTokens(std::vector<std::string> tokens) {
  Write(&AnalyticsSettingsValues::eventTokens, std::move(tokens));
}
void AnalyticsSettings::ResetForTests() {
  std::lock_guard lock(TheAnalyticsSettings().mutex);
  TheAnalyticsSettings().Reset();
}
