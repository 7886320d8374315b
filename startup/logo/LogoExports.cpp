/*
 * Makes the boot object and the loading screen known to two readers: scene descriptions, which
 * fill fields by name, and scripts, which call methods and read properties. The fields are
 * registered from a startup hook that runs before the first scene, so a description naming either
 * type finds it known. The script side is handed over as one function, which exports the loading
 * screen and then the boot object. The quoted names are the contract with both readers, so
 * renaming a C++ member alone changes nothing for them, while changing a string does.
 */
#include "startup/logo/LogoExports.h"

#include "startup/logo/Logo.h"
#include "startup/logo/LogoLoading.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace {

using Str = const std::string&;

void ExportLoading() {
  using L = LogoLoading;
  // Where a function takes a callback by value, a lambda receives it and moves it on, keeping the
  // argument order of the C++ function. Progress, Background and Label have a getter alone, so
  // scripts can read but not assign them; DlcMaxProgress has a setter as well.
  engine::lua::Class<L>("LogoLoading")
      .Base<engine::Behaviour>()
      .Static("ShowLoading", &L::ShowLoading)
      .Static("UpdateLoading", &L::UpdateLoading)
      .Static("HideLoading", &L::HideLoading)
      .Static("ShowLoadingTips", &L::ShowLoadingTips)
      .Static("ShowVersionInfo", &L::ShowVersionInfo)
      .Static("ShowNetworkError", [](std::function<void(bool)> cb, Str error) { L::ShowNetworkError(std::move(cb), error); })
      .Static("ShowUpdateBox", [](int64_t size, std::function<void(bool)> cb) { L::ShowUpdateBox(size, std::move(cb)); })
      .Static("ShowNewRelease", &L::ShowNewRelease)
      .Static("Reload", &L::Reload)
      .Static("_L", &L::_L)
      .Static("InitLoadingLocalization", &L::InitLoadingLocalization)
      .StaticProperty("DlcMaxProgress", &L::DlcMaxProgress, &L::SetDlcMaxProgress)
      .StaticProperty("Progress", [] { return L::Progress; })
      .StaticProperty("Background", [] { return L::Background; })
      .StaticProperty("Label", [] { return L::Label; })
      .Method("LoadingShow", &L::LoadingShow)
      .Method("LoadingUpdate", &L::LoadingUpdate)
      .Method("LoadingHide", &L::LoadingHide)
      .Method("SetVersionInfo", &L::SetVersionInfo)
      .Method("SetTipsText", &L::SetTipsText)
      .Method("ShowPopBox", [](L& l, Str title, Str content, std::function<void(bool)> cb) {
        l.ShowPopBox(title, content, std::move(cb));
      })
      .Method("ShowConfirmBox", [](L& l, Str title, Str content, Str btnTxt, std::function<void()> cb) {
        l.ShowConfirmBox(title, content, btnTxt, std::move(cb));
      });
}

void ExportBoot() {
  using engine::lua::Class;
  using engine::lua::Enum;
  using U = Logo::UpdateType;
  // Gives scripts names for the argument that IsUpdateEnabled takes below.
  Enum<U>("Logo.UpdateType")
      .Value("UpdateDisabled", U::UpdateDisabled)
      .Value("UpdateInLogo", U::UpdateInLogo)
      .Value("UpdateInGame", U::UpdateInGame)
      .Value("UpdateInStore", U::UpdateInStore);
  // GetEnv is cast to int32_t, so scripts compare a number, not an enum value. LogoRoot has no
  // setter, while Language and skipDownload can also be written.
  Class<Logo>("Logo")
      .Base<engine::Behaviour>()
      .Method("ReInit", &Logo::ReInit)
      // Started on the boot object, so that the script host restarts at a
      // later frame's step, never inside this call.
      .Method("InGameUpdateRes", [](Logo& l) { l.StartCoroutine(l.InGameUpdateRes()); })
      .Static("RefreshEntrance", [](std::function<void(int32_t)> cb) { Logo::RefreshEntrance(std::move(cb)); })
      .Static("IsUpdateEnabled", &Logo::IsUpdateEnabled)
      .Static("IsCachedEntraceDataAvilable", &Logo::IsCachedEntraceDataAvilable)
      .Static("GetEnv", [] { return static_cast<int32_t>(Logo::GetEnv()); })
      .Static("VarifyGoogleAID", &Logo::VarifyGoogleAID)
      .Static("VarifyGUID", &Logo::VarifyGUID)
      .Static("VarifyAndroidID", &Logo::VarifyAndroidID)
      .Static("VarifyAdvertisingID", &Logo::VarifyAdvertisingID)
      .StaticProperty("LogoRoot", &Logo::LogoRoot)
      .Property("Language", &Logo::Language, &Logo::SetLanguage)
      .Property("skipDownload", [](const Logo& l) { return l.skipDownload; }, [](Logo& l, bool v) { l.skipDownload = v; });
}

const engine::StartupHook kLogoExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "boot object types",
                                     [] { RegisterLogoTypes(); });

}  // namespace

void RegisterLogoTypes() {
  // Both fields have defaults in the class: an empty event list and false for skipDownload.
  engine::prefab::ComponentType<Logo>(Logo::kTypeName)
      .Field("m_AdjustEventConfig", &Logo::m_AdjustEventConfig)
      .Field("skipDownload", &Logo::skipDownload);
  using L = LogoLoading;
  // The ten references to the screen's parts. The flag isHide is left out, because it is the
  // running state of a fade and not something a description sets.
  engine::prefab::ComponentType<L>(L::kTypeName)
      .Field("m_Group", &L::m_Group)
      .Field("m_Background", &L::m_Background)
      .Field("m_Slider", &L::m_Slider)
      .Field("m_Label", &L::m_Label)
      .Field("m_Popbox", &L::m_Popbox)
      .Field("m_PopTitle", &L::m_PopTitle)
      .Field("m_PopContent", &L::m_PopContent)
      .Field("m_BtnYes", &L::m_BtnYes)
      .Field("m_BtnNo", &L::m_BtnNo)
      .Field("m_BtnCentre", &L::m_BtnCentre);
}

namespace {
void ExportLogo() {
  ExportLoading();
  ExportBoot();
}
const engine::lua::Exports kLogoExports(&ExportLogo);
}  // namespace
