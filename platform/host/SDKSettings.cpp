/*
 * Finds the settings asset on first use, or makes a default, and keeps it for later calls. The
 * setters go through Instance, store only a differing value and then call the registered
 * callbacks, with a flag that stops a change made inside a callback from starting another round.
 */
#include "platform/host/SDKSettings.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/runtime/Log.h"

namespace KXW {

engine::Ref<SDKSettings> SDKSettings::instance;
std::shared_ptr<SDKSettings> SDKSettings::made;
std::vector<SDKSettings::OnSettingsChangeCallback> SDKSettings::onChangeCallbacks;
bool SDKSettings::NotifyPending = false;

SDKSettings* SDKSettings::NullableInstance() {
  // A failed load leaves the reference empty, so the next call tries again.
  if (!instance) instance = engine::Ref<SDKSettings>(engine::Resources::Load<SDKSettings>(SettingsAssetName));
  return instance.Get();
}

SDKSettings& SDKSettings::Instance() {
  if (SDKSettings* loaded = NullableInstance()) return *loaded;
  made = std::make_shared<SDKSettings>();
  // From here on NullableInstance finds the default too, so the error is logged once.
  instance = engine::Ref<SDKSettings>(made);
  engine::Log::Error("SDKSettings Instance instance == null.");
  return *made;
}

void SDKSettings::SetApplyMacroAfterChange(bool value) {
  SDKSettings& s = Instance();
  if (s.mApplyMacroAfterChange == value) return;
  s.mApplyMacroAfterChange = value;
  SettingsChanged();
}

void SDKSettings::SetMacroNodeList(MacroNodes list) {
  SDKSettings& s = Instance();
  // Compares pointers: editing the current list in place and setting it again notifies nobody.
  if (s.mMacroNodeList == list) return;
  s.mMacroNodeList = std::move(list);
  SettingsChanged();
}

void SDKSettings::SettingsChanged() {
  // A change made by a callback while it is being told notifies nobody again.
  if (NotifyPending) return;
  NotifyPending = true;
  // The destructor also runs when a callback throws; otherwise the flag would stay set and silence
  // later changes.
  struct Clear {
    ~Clear() { NotifyPending = false; }
  } clear;
  NotifySettingsChange();
}

void SDKSettings::NotifySettingsChange() {
  // Over a copy: a callback that changes the list cannot break the walk.
  const auto callbacks = onChangeCallbacks;
  for (const auto& cb : callbacks)
    if (cb && *cb) (*cb)();
}

void SDKSettings::RegisterChangeEventCallback(OnSettingsChangeCallback callback) {
  onChangeCallbacks.push_back(std::move(callback));
}

void SDKSettings::UnregisterChangeEventCallback(const OnSettingsChangeCallback& callback) {
  auto it = std::find(onChangeCallbacks.begin(), onChangeCallbacks.end(), callback);
  if (it != onChangeCallbacks.end()) onChangeCallbacks.erase(it);
}

void SDKSettings::ClearAllEventCallback() { onChangeCallbacks.clear(); }

void SDKSettings::ResetForTests() {
  instance = {};
  made.reset();
  onChangeCallbacks.clear();
  NotifyPending = false;
}

}  // namespace KXW
