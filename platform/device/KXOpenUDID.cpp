/*
 * Keeps each identifier under its own preference key and composes the UDID once, after which the
 * stored one wins. GetUDID first decides through mNeedReadeExt whether the shared file takes part,
 * then lets ReadUDID look in the preferences and the file, and only composes when both are empty.
 * SaveUDID is the way back for found and composed values alike. The advertising ids arrive through
 * callbacks, so a getter can return "" until they have run.
 */
#include "platform/device/KXOpenUDID.h"

#include <algorithm>
#include <random>

#include "engine/io/Preferences.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "platform/device/Foundation.h"
#include "platform/device/GameFileUtilAndroid.h"

namespace KX {
namespace {

using engine::Preferences;

// A missing key and a stored "" look the same to callers, so an empty value is asked for again.
std::string Stored(const char* key) { return Preferences::GetString(key, ""); }

std::string NewGuid() {
  std::random_device rd;
  // The distribution draws unsigned values because the standard does not allow character types
  // here.
  std::uniform_int_distribution<unsigned> byte(0, 255);
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(byte(rd));
  // The masks keep the random low bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char x : b) {
    out += kHex[x >> 4];
    out += kHex[x & 15];
  }
  return out;
}

}  // namespace

// Gates the shared file in ReadUDID and SaveUDID; GetUDID sets it anew on each call.
bool KXOpenUDID::mNeedReadeExt = true;
// Becomes true when VarifyGUID makes a GUID in this run, and stays false when a stored one is
// found.
bool KXOpenUDID::hasOldAccount = false;

void KXOpenUDID::Init() {
  VarifyAdvertisingID();
  VarifyGoogleAID();
  VarifyAndroidID();
  VarifyGUID();
}

void KXOpenUDID::VarifyAdvertisingID() {
  if (!Stored(KEY_ADID).empty()) return;
  // The callback captures nothing, so it can run after this function has returned. On an error the
  // key stays empty and the next call asks again.
  static const engine::AdvertisingId::Completion completion = [](const std::string& id, bool,
                                                                 const std::string& error) {
    if (error.empty()) {
      Preferences::SetString(KEY_ADID, id);
    } else {
      FoundationLogger::Log("advertising identifier missing: " + error);
      GameFileUtilAndroid::RequestExternal();
    }
  };
  engine::AdvertisingId::RequestAsync(completion);
}

void KXOpenUDID::VarifyGoogleAID() {
  if (!Stored(KEY_GAID).empty()) return;
  static const Foundation::GoogleAdvertisingIDResponse response = [](const std::string& id) {
    Preferences::SetString(KEY_GAID, id);
  };
  Foundation::RequestGoogleAdvertisingID(response);
}

// The first id of the list is stored even if it is empty, which counts as missing at the next
// call. An empty list is logged and stores nothing.
std::string KXOpenUDID::VarifyAndroidID() {
  std::string id = Stored(KEY_ANDROID_ID);
  if (!id.empty()) return id;
  const std::vector<std::string> uuids = Foundation::OpenUUIDs();
  if (!uuids.empty()) {
    Preferences::SetString(KEY_ANDROID_ID, uuids[0]);
    return uuids[0];
  }
  engine::Log::Error("|anroidID is nil---error---|没有获取到，这种情况，平台提供的SDK做了处理，不会出现，出现则为bug");
  return id;
}

std::string KXOpenUDID::VarifyGUID() {
  std::string guid = Stored(KEY_GUID);
  if (!guid.empty()) return guid;
  hasOldAccount = true;
  guid = NewGuid();
  Preferences::SetString(KEY_GUID, guid);
  return guid;
}

std::string KXOpenUDID::GetADID() { return Stored(KEY_ADID); }
std::string KXOpenUDID::GetGAID() { return Stored(KEY_GAID); }

std::string KXOpenUDID::GetAndroidID() {
  std::string id = Stored(KEY_ANDROID_ID);
  return id.empty() ? VarifyAndroidID() : id;
}

std::string KXOpenUDID::GetGUID() {
  std::string guid = Stored(KEY_GUID);
  return guid.empty() ? VarifyGUID() : guid;
}

std::string KXOpenUDID::GetDeviceUniqueIdentifier() {
  std::string id = Stored(KEY_DUID);
  if (id.empty()) {
    id = engine::Device::Facts().deviceUniqueIdentifier;
    if (id == kZeroDeviceId) id.clear();
  }
  // Written even when empty, so the key exists afterwards; an empty value makes the next call ask
  // the device again.
  Preferences::SetString(KEY_DUID, id);
  return id;
}

std::string KXOpenUDID::GetUDidPath() {
  return GameFileUtilAndroid::GetWritePath("/ORVANTA-KX-STORAGE/" + engine::Application::ProductName() +
                                           "/ORVANTA-KX-NEWUDIDs");
}

// The file is written before the preference, so an exception from WriteFile leaves the preference
// as it was.
void KXOpenUDID::SaveUDID(const std::string& udid) {
  if (mNeedReadeExt) GameFileUtilAndroid::WriteFile(GetUDidPath(), udid);
  Preferences::SetString(KXQ_UDID, udid);
  Preferences::Save();
}

std::string KXOpenUDID::AcceptFileUdid(const std::string& text) {
  std::string v = text;
  // WriteFile ends the text with a line end, so this goes before the length check: 256 characters
  // plus "\n" still pass. An empty text also passes, without a warning.
  std::erase_if(v, [](char c) { return c == '\n' || c == '\r'; });
  const bool printable =
      std::all_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && static_cast<unsigned char>(c) < 0x80; });
  if (v.size() <= kMaxFileUdid && printable) return v;
  engine::Log::Warning("KXOpenUDID: the UDID file holds no UDID; it is not used");
  return "";
}

std::string KXOpenUDID::ReadUDID() {
  std::string udid = Stored(KXQ_UDID);
  // Other programs can write the shared file: what it holds is checked first.
  if (udid.empty() && mNeedReadeExt) udid = AcceptFileUdid(GameFileUtilAndroid::ReadFile(GetUDidPath()));
  std::erase_if(udid, [](char c) { return c == '\n' || c == '\r'; });
  // Writing back fills whichever place lacks the UDID: after a reinstall, the preferences get it
  // from the file.
  if (!udid.empty()) SaveUDID(udid);
  return udid;
}

std::string KXOpenUDID::GetUDID() {
  const std::string adid = GetADID();
  // Must be set before ReadUDID, which relies on it. Without an advertising id the file is used
  // whatever the permission says, and the permission is not asked.
  mNeedReadeExt = adid.empty() ||
                  engine::android::Permission::HasUserAuthorizedPermission(engine::android::kWriteExternalStorage);
  std::string udid = ReadUDID();
  if (udid.empty()) {
    const std::string androidId = GetAndroidID();
    if (adid.empty()) {
      FoundationLogger::Log(hasOldAccount ? "UDID from a new GUID" : "UDID from the stored GUID");
      // With Android id "a1b2" this gives "a1b2$" and 32 hex digits. An advertising id that
      // arrives later does not change it, since ReadUDID then finds this value.
      udid = androidId + "$" + GetGUID();
    } else {
      FoundationLogger::Log("UDID from the advertising identifier");
      udid = androidId + "@" + adid;
    }
    SaveUDID(udid);
  }
  return udid;
}

void KXOpenUDID::ResetForTests() {
  mNeedReadeExt = true;
  hasOldAccount = false;
}

}  // namespace KX
