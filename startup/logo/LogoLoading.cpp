/*
 * Runs the start-up loading screen: bar, texts, fade-out and the dialog box. The static operations
 * look up the registered screen in ins and pass the call to it, so a call made without a screen
 * draws nothing and a box callback given then is dropped uncalled. Awake registers the newest
 * screen and destroys the one before, which is how Reload swaps screens. Both box forms go through
 * OpenBox and CloseBox, which clear the old click handlers before new ones are added. Texts come
 * from a built-in table that Awake fills, so _L finds nothing before InitLoadingLocalization has
 * run.
 */
#include "startup/logo/LogoLoading.h"

#include <array>
#include <exception>
#include <utility>

#include "boot/bundles/Helper.h"
#include "boot/entrance/Entrance.h"
#include "core/l10n/LocalizationMgr.h"
#include "engine/assets/AssetBundle.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/StringUtil.h"
#include "ui/framework/KXWText.h"
#include "ui/framework/UIActionMgr.h"

namespace {

// One built-in text in both languages; the key is stored without its language suffix.
struct BuiltInText {
  const char* key;
  const char* cn;
  const char* en;
};

// The array size must equal the number of rows. More rows do not compile, and with fewer the
// remaining entries hold null pointers, from which InitLoadingLocalization would then build
// strings.
constexpr std::array<BuiltInText, 8> kBuiltInTexts = {{
    {"LC_MENU_confirm", "确定", "Confirm"},
    {"LC_MENU_cancel", "取消", "Cancel"},
    {"LC_SYSTEM_network_unavailable", "当前网络不可用！", "Current Network Unavailable!"},
    {"LC_SYSTEM_obtain_server_failure", "获取服务器信息失败，请检查网络后再试",
     "Failed to get server information, please check the network and try again"},
    {"LC_SYSTEM_operator_network_update_confirmation", "当前为运营商网络，是否消耗流量下载补丁？",
     "Current for the operator network, whether to consume traffic download patch?"},
    {"LC_SYSTEM_button_go", "前往", "GO"},
    {"LC_SYSTEM_new_release",
     "尊敬的首领，\n由于您当前的游戏版本过低，已经无法正常体验游戏。为了保证游戏的正常运行，我们在此诚挚地邀请您前往应用商店更新游戏版本，"
     "更新更好的游戏内容正在等着您哟！\n您可以点击“前往”按钮更新",
     "Honorable Chief,\nGreetings, you are not able to experience the game normally because your game version is "
     "not up to date, we suggest that you update the game to the latest version. \nYou can tap the “GO” button to "
     "update the game."},
    {"LC_SYSTEM_update_tittle", "更新", "UPDATE"},
}};

// A remainder this small after the 0.1 steps is float error, not alpha left.
constexpr float kAlphaEpsilon = 1e-4f;

// Buttons are optional here: a missing button, or one without a KXWText below it, is passed over.
void SetLabel(KXW::EventTriggerListener* button, const std::string& text) {
  if (!button) return;
  if (auto* label = button->GetSceneObject()->GetComponentInChildren<KXWText>(true)) label->SetText(text);
}

void ShowButton(KXW::EventTriggerListener* button, bool shown) {
  if (button) button->GetSceneObject()->SetActive(shown);
}

void RemoveClicks(KXW::EventTriggerListener* button) {
  if (button) button->RemoveListener("onClick");
}

}  // namespace

// The newest screen wins: an earlier one is destroyed before ins moves on, so two screens never
// stay registered. Background and Label are refreshed too, since they would otherwise still refer
// to the old screen's parts.
void LogoLoading::Awake() {
  LogoLoading* previous = ins.Get();
  if (previous && previous != this) engine::Object::Destroy(previous->GetSceneObject());
  ins = engine::Ref<LogoLoading>(this);
  Background = m_Background;
  Label = m_Label;
  KXW::UIActionMgr::Init();
  InitLoadingLocalization();
}

// A fade requested before Start runs is cancelled here.
void LogoLoading::Start() { isHide = false; }

// Fades by 0.1 a frame, so a full alpha of 1 takes ten frames. At the end alpha is set to exactly
// 0 and isHide is cleared before the object is switched off, so a later SetActive(true) does not
// resume the fade. The action manager is stepped after the fade, in the final frame too.
void LogoLoading::Update() {
  if (isHide && m_Group && m_Group->alpha > 0) {
    m_Group->alpha -= 0.1f;
    if (m_Group->alpha <= kAlphaEpsilon) {
      m_Group->alpha = 0;
      isHide = false;
      GetSceneObject()->SetActive(false);
    }
  }
  KXW::UIActionMgr::Update();
}

void LogoLoading::ShowLoading(float progress, const std::string& label) { UpdateLoading(progress, label); }

void LogoLoading::UpdateLoading(float progress, const std::string& label) {
  if (LogoLoading* s = ins.Get()) s->LoadingUpdate(progress, label);
}

void LogoLoading::HideLoading(bool isDestory) {
  if (LogoLoading* s = ins.Get()) s->LoadingHide(isDestory);
}

void LogoLoading::ShowLoadingTips(const std::string& tips) {
  if (LogoLoading* s = ins.Get()) s->SetTipsText(tips);
}

// Only the two version texts are used; the flags are passed because GetVersionInfo fills all four.
void LogoLoading::ShowVersionInfo() {
  bool remote = false, cached = false;
  std::string app, res;
  KXW::Entrance::GetVersionInfo(remote, cached, app, res);
  if (LogoLoading* s = ins.Get()) s->SetVersionInfo(app, res);
}

void LogoLoading::ShowNetworkError(BoxCallback callback, const std::string& error) {
  const std::string content = error.empty() ? _L("LC_SYSTEM_network_unavailable") : error;
  if (LogoLoading* s = ins.Get()) s->ShowPopBox("", content, std::move(callback));
}

// The size is appended straight to the question: 5000000 bytes ends it with "(4.77MB)".
void LogoLoading::ShowUpdateBox(int64_t size, BoxCallback callback) {
  if (LogoLoading* s = ins.Get())
    s->ShowPopBox("", _L("LC_SYSTEM_operator_network_update_confirmation") + SizeText(size), std::move(callback));
}

// The box has a single button and so no way to decline. The url is captured by value, because the
// click comes long after the caller's string may be gone.
void LogoLoading::ShowNewRelease(const std::string& url) {
  LogoLoading* s = ins.Get();
  if (!s) return;
  s->ShowConfirmBox(_L("LC_SYSTEM_update_tittle"), _L("LC_SYSTEM_new_release"), _L("LC_SYSTEM_button_go"), [url] {
    engine::Application::OpenURL(url);
    engine::Application::Quit();
  });
}

// Leaves the current screen in place when the bundle or the template in it is not found. A
// standard exception is logged and goes no further, so a failed reload does not stop the caller.
void LogoLoading::Reload() {
  try {
    const std::string name = AB::Helper::LogoLoadingTemplateName();
    const std::string file = engine::Application::PersistentDataPath() + "/" + name;
    auto bundle = engine::AssetBundle::LoadFromFile(file);
    if (!bundle) return;
    // The bundle's name without ".ab" is the template's file name.
    std::string assetName = engine::text::ToLowerAscii(name.substr(0, name.size() - 3));
    // Matches a whole file name: the added "/" keeps "xlogo.prefab" from passing for
    // "logo.prefab". The wanted name is in lower case and the listed paths are compared as they
    // are, so their file names must be in lower case too.
    std::shared_ptr<engine::SceneObject> templ;
    for (const std::string& path : bundle->GetAllAssetNames()) {
      if (path == assetName || path.ends_with("/" + assetName)) {
        templ = bundle->LoadAsset<engine::SceneObject>(path);
        break;
      }
    }
    if (!templ) {
      bundle->Unload(false);
      return;
    }
    // The copy's own Awake replaces the registered screen, so nothing is assigned to ins here.
    engine::SceneObject* copy = engine::SceneObject::Instantiate(templ.get());
    std::string copyName = copy->Name();
    // Erases the 7 characters of "(Clone)", so the new object has the template's plain name.
    if (size_t at = copyName.find("(Clone)"); at != std::string::npos) copyName.erase(at, 7);
    copy->SetName(copyName);
    bundle->Unload(false);
    engine::Log::Info("LogoLoading reloaded");
  } catch (const std::exception& e) {
    engine::Log::Exception(e.what());
  }
}

// Looks up the key with the current language's suffix, then with "_EN", and returns an empty
// string for an unknown key.
std::string LogoLoading::_L(const std::string& key) {
  if (const std::string* text = s_LCTexts.Find(key + "_" + KXW::Localization::LocalizationMgr::Language())) return *text;
  if (const std::string* text = s_LCTexts.Find(key + "_EN")) return *text;
  return {};
}

// TryAdd leaves existing entries alone, so each new screen can call this again; 8 texts in 2
// languages make 16 entries.
void LogoLoading::InitLoadingLocalization() {
  for (const BuiltInText& t : kBuiltInTexts) {
    s_LCTexts.TryAdd(std::string(t.key) + "_CN", t.cn);
    s_LCTexts.TryAdd(std::string(t.key) + "_EN", t.en);
  }
}

// A unit is left once its number would pass 1000, although the division is by 1024: 1024000 gives
// "(1000KB)", while 1024001 gives "(0.98MB)". The tests run from large to small, so their order
// matters.
std::string LogoLoading::SizeText(int64_t size) {
  using engine::text::Format;
  const float bytes = static_cast<float>(size);
  if (size > 1048576000) return Format("({0:0.##}GB)", {bytes / 1024.0f / 1024.0f / 1024.0f});
  if (size > 1024000) return Format("({0:0.##}MB)", {bytes / 1024.0f / 1024.0f});
  if (size > 1000) return Format("({0:0.##}KB)", {bytes / 1024.0f});
  if (size < 1) return {};
  return Format("({0}B)", {size});
}

void LogoLoading::LoadingShow() {
  if (m_Group) m_Group->alpha = 1;
  isHide = false;
  GetSceneObject()->SetActive(true);
}

// Progress keeps the raw value, while the slider may limit what it shows to its own range.
void LogoLoading::LoadingUpdate(float progress, const std::string& label) {
  Progress = progress;
  if (m_Slider) m_Slider->SetValue(progress);
  if (m_Label) m_Label->SetText(label);
}

void LogoLoading::LoadingHide(bool isDestory) {
  isHide = true;
  if (!isDestory) return;
  // The registration ends now; the object goes at the end of the frame.
  if (ins.Get() == this) ins = {};
  engine::Object::Destroy(GetSceneObject());
}

// Finds the child by name; a screen without it, or without a Text on it, is left as it is.
void LogoLoading::SetChildText(const char* child, const std::string& text) {
  engine::Transform* t = GetSceneObject()->GetTransform()->Find(child);
  if (!t) return;
  if (auto* label = t->GetSceneObject()->GetComponent<engine::Text>()) label->SetText(text);
}

void LogoLoading::SetVersionInfo(const std::string& app, const std::string& res) {
  SetChildText("Text1", "App: " + app);
  SetChildText("Text2", "Res: " + res);
}

void LogoLoading::SetTipsText(const std::string& tips) { SetChildText("tips_text", tips); }

void LogoLoading::CloseBox() {
  // One answer per box: whichever button answered, neither keeps a handler.
  RemoveClicks(m_BtnYes.Get());
  RemoveClicks(m_BtnNo.Get());
  RemoveClicks(m_BtnCentre.Get());
  if (m_Popbox) m_Popbox->SetActive(false);
}

// The replaced question's callback is never called, neither with true nor with false.
void LogoLoading::OpenBox(const std::string& title, const std::string& content, bool twoButtons) {
  // A box shown over an unanswered one replaces its question, and its handlers.
  CloseBox();
  if (m_Popbox) m_Popbox->SetActive(true);
  if (m_PopTitle) m_PopTitle->SetText(title);
  if (m_PopContent) m_PopContent->SetText(content);
  ShowButton(m_BtnYes.Get(), twoButtons);
  ShowButton(m_BtnNo.Get(), twoButtons);
  ShowButton(m_BtnCentre.Get(), !twoButtons);
}

// Each button holds its own copy of the callback, and an empty callback makes the box merely
// close.
void LogoLoading::ShowPopBox(const std::string& title, const std::string& content, BoxCallback callback) {
  OpenBox(title, content, true);
  SetLabel(m_BtnYes.Get(), _L("LC_MENU_confirm"));
  SetLabel(m_BtnNo.Get(), _L("LC_MENU_cancel"));
  auto answer = [this, callback](bool result) {
    // Closes first, so that a callback which opens another box does not have it closed again.
    CloseBox();
    if (callback) callback(result);
  };
  if (auto* yes = m_BtnYes.Get())
    yes->AddListener("onClick", {[answer](engine::SceneObject*, engine::PointerEventData&) { answer(true); }, {}});
  if (auto* no = m_BtnNo.Get())
    no->AddListener("onClick", {[answer](engine::SceneObject*, engine::PointerEventData&) { answer(false); }, {}});
}

void LogoLoading::ShowConfirmBox(const std::string& title, const std::string& content, const std::string& btnTxt,
                                 ConfirmCallback callback) {
  OpenBox(title, content, false);
  SetLabel(m_BtnCentre.Get(), btnTxt.empty() ? _L("LC_MENU_confirm") : btnTxt);
  if (auto* centre = m_BtnCentre.Get()) {
    centre->AddListener("onClick", {[this, callback](engine::SceneObject*, engine::PointerEventData&) {
                                      // Same order as in ShowPopBox, for the same reason.
                                      CloseBox();
                                      if (callback) callback();
                                    },
                                    {}});
  }
}

// A copied screen still refers to the original's parts; each reference is exchanged for its
// counterpart in the copy. A new reference member must be added here, or the copy would go on
// driving the original's object.
void LogoLoading::RemapReferences(const engine::CloneMap& map) {
  m_Group = map.Map(m_Group);
  m_Background = map.Map(m_Background);
  m_Slider = map.Map(m_Slider);
  m_Label = map.Map(m_Label);
  m_Popbox = map.Map(m_Popbox);
  m_PopTitle = map.Map(m_PopTitle);
  m_PopContent = map.Map(m_PopContent);
  m_BtnYes = map.Map(m_BtnYes);
  m_BtnNo = map.Map(m_BtnNo);
  m_BtnCentre = map.Map(m_BtnCentre);
}

void LogoLoading::ResetForTests() {
  ins = {};
  Progress = 0;
  Background = {};
  Label = {};
  s_LCTexts = {};
  // Repeats the default from the header; the two must be changed together.
  m_dlcMaxProgress = 50;
}
