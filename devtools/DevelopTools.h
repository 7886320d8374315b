#pragma once
// The start-up environment and the developer switches, read from the data
// text of the launching link. A normal launch carries no parameters: the
// environment is Gold and every switch stays off.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/scene/Behaviour.h"

namespace KXW {

class DevelopTools : public engine::Behaviour {
 public:
  enum class Env : int32_t { None = 0, Dev = 1, Beta = 2, Gold = 3 };

  // Never None: the first read fixes an unset environment to Gold.
  static Env E();
  // Scripts may assign it; the environment stays as the launch chose it.
  static void SetE(Env) {}

  // Set by the launch parameters, which only ever switch them on.
  static inline bool DisableUpdate = false;
  static inline bool DisableGuide = false;

  // Each parameter is a case-sensitive substring of the whole data text:
  // "env=dev" (else "env=beta"), "open_log=true", "disable_update=true",
  // and "disable_guide=true", which counts only together with "env=beta".
  static void ProcessStartupParms();
  // The data text of the launching link; nothing when the launch carried none.
  static std::optional<std::string> GetIntentData();
  static const std::string& GetDataFromIOSURL() { return mIOSURL; }

  // Keeps a launch URL handed in by the scripts and reads the start-up
  // parameters again (from the launching link, not from the URL). An empty
  // URL changes nothing.
  void SetDataFromIOSURL(const std::string& s);

  static void ResetForTests();

 private:
  static inline Env s_Env = Env::None;
  static inline std::string mIOSURL;
};

}  // namespace KXW
