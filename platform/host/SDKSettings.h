#pragma once
// The build switches of the platform kits, grouped for an editing view, as a
// data asset loaded from the built-in resource "SDKSettings". Tooling edits
// them and is told of changes; nothing in the running game reads them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/scene/Ref.h"

namespace KXW {

struct SubSDKMacro {
  bool value = false;
  std::string label;
  std::string tips;
  std::string macro;
};

struct SDKMacro {
  bool value = false;  // switch on
  std::string label;
  std::string tips;
  std::string macro;  // the switch's symbol
  bool subShow = false;
  std::string subTitle;
  std::vector<SubSDKMacro> subMacros;
};

struct SDKMacroRoot {
  bool show = false;
  std::string title;
  std::vector<SDKMacro> macros;
};

struct SDKMacroSettingNode {
  bool show = false;  // group expanded in the editing view
  std::string identifier;
  std::vector<SDKMacroRoot> macroRoots;
};

class SDKSettings : public engine::DataAsset {
 public:
  static inline const char* const SettingsAssetName = "SDKSettings";
  static inline const char* const SettingsPath = "Framework/SDKConfig/Resources";
  static inline const char* const SettingsAssetExtension = ".asset";

  using MacroNodes = std::shared_ptr<std::vector<SDKMacroSettingNode>>;
  // Compared by identity, so one callback can be taken out again.
  using OnSettingsChangeCallback = std::shared_ptr<const std::function<void()>>;

  SDKSettings() : engine::DataAsset(SettingsAssetName) {}

  bool mApplyMacroAfterChange = false;
  MacroNodes mMacroNodeList = std::make_shared<std::vector<SDKMacroSettingNode>>();

  // The loaded asset, or null.
  static SDKSettings* NullableInstance();
  // The loaded asset, else a default one made in memory (logged once).
  static SDKSettings& Instance();

  static bool ApplyMacroAfterChange() { return Instance().mApplyMacroAfterChange; }
  static void SetApplyMacroAfterChange(bool value);
  static const MacroNodes& MacroNodeList() { return Instance().mMacroNodeList; }
  static void SetMacroNodeList(MacroNodes list);

  static void RegisterChangeEventCallback(OnSettingsChangeCallback callback);
  static void UnregisterChangeEventCallback(const OnSettingsChangeCallback& callback);
  static void ClearAllEventCallback();

  static void ResetForTests();

 private:
  static void SettingsChanged();
  static void NotifySettingsChange();

  static engine::Ref<SDKSettings> instance;
  static std::shared_ptr<SDKSettings> made;  // the default one, when no asset loaded
  static std::vector<OnSettingsChangeCallback> onChangeCallbacks;
  static bool NotifyPending;
};

}  // namespace KXW
