#pragma once
// The device's identifiers across runs, and the device UDID composed from
// them: the Android id, then "@" and the advertising id, or "$" and a GUID
// made here. The UDID is kept in the preferences and, while the advertising
// id is missing or storage may be written, in a file on external storage,
// where it survives a reinstall. Main thread.
#include <string>

namespace KX {

class KXOpenUDID {
 public:
  static inline const char* const KEY_ANDROID_ID = "player_android_id";
  static inline const char* const KEY_GUID = "player_guid";
  static inline const char* const KEY_DUID = "device_id";
  static inline const char* const KEY_ADID = "player_adid";
  static inline const char* const KEY_GAID = "google_aid";
  static inline const char* const KXQ_UDID = "kxq_udid_new";
  static inline const char* const kZeroDeviceId = "00000000-0000-0000-0000-000000000000";
  // Longest UDID taken from the shared file.
  static constexpr size_t kMaxFileUdid = 256;

  static bool mNeedReadeExt;
  static bool hasOldAccount;

  static void Init();
  static std::string GetUDID();
  static void VarifyAdvertisingID();
  static void VarifyGoogleAID();
  static std::string VarifyAndroidID();
  static std::string VarifyGUID();
  static std::string GetADID();
  static std::string GetGAID();
  static std::string GetAndroidID();
  static std::string GetGUID();
  static bool hasOldAndroidID() { return hasOldAccount; }
  static std::string GetDeviceUniqueIdentifier();
  static std::string GetUDidPath();
  static void SaveUDID(const std::string& udid);
  static std::string ReadUDID();

  // The file's text as a UDID: without line ends, at most kMaxFileUdid bytes
  // of printable ASCII; anything else is no UDID ("").
  static std::string AcceptFileUdid(const std::string& text);

  static void ResetForTests();
};

}  // namespace KX
