#pragma once
// The analytics build settings that the boot hands to the analytics service.
// Plain settings, read at each use. The app token and the app secret are
// never logged.
#include <string>
#include <vector>

class AnalyticsSettings {
 public:
  // 12 lowercase letters and digits.
  static std::string AdjustAppToken();
  static void SetAdjustAppToken(std::string token);
  // The secret id, then four info parts of 10 decimal digits each.
  static std::vector<std::string> AdjustAppSecret();
  static void SetAdjustAppSecret(std::vector<std::string> secret);
  // The boot's 20 event tokens, 6 lowercase letters and digits each, in the order they are sent.
  static std::vector<std::string> BootEventTokens();
  static void SetBootEventTokens(std::vector<std::string> tokens);
  static void ResetForTests();
};
