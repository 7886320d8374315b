#pragma once
// The loading screen of start-up: a progress bar with its label, the version
// lines, a tips line and one dialog box in two forms (confirm and cancel, or a
// single button). It carries its own built-in texts in Chinese and English,
// because it speaks before the localisation tables are loaded. The boot and
// the scripts drive it through the static operations, which do nothing
// visible while no screen is registered. While active it steps the UI action
// manager each frame. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/collections/Dictionary.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/EventTriggerListener.h"

class LogoLoading : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LogoLoading";
  using BoxCallback = std::function<void(bool)>;
  using ConfirmCallback = std::function<void()>;

  // Set on the screen's objects by its description.
  engine::Ref<engine::CanvasGroup> m_Group;
  engine::Ref<engine::RawImage> m_Background;
  engine::Ref<engine::Slider> m_Slider;
  engine::Ref<engine::Text> m_Label;
  engine::Ref<engine::SceneObject> m_Popbox;
  engine::Ref<engine::Text> m_PopTitle;
  engine::Ref<engine::Text> m_PopContent;
  engine::Ref<KXW::EventTriggerListener> m_BtnYes;
  engine::Ref<KXW::EventTriggerListener> m_BtnNo;
  engine::Ref<KXW::EventTriggerListener> m_BtnCentre;
  // True while the screen fades out.
  bool isHide = false;

  static inline engine::Ref<LogoLoading> ins;
  static inline float Progress = 0;
  static inline engine::Ref<engine::RawImage> Background;
  static inline engine::Ref<engine::Text> Label;
  // Built-in text key + "_CN" or "_EN" -> text.
  static inline engine::Dictionary<std::string, std::string> s_LCTexts;

  static int32_t DlcMaxProgress() { return m_dlcMaxProgress; }
  static void SetDlcMaxProgress(int32_t value) { m_dlcMaxProgress = value; }

  // Set bar and label; neither shows a hidden screen again.
  static void ShowLoading(float progress, const std::string& label);
  static void UpdateLoading(float progress, const std::string& label);
  static void HideLoading(bool isDestory);
  static void ShowLoadingTips(const std::string& tips);
  // The application's and the resource version; the comparison runs without a screen too.
  static void ShowVersionInfo();
  // An empty error text reads "the network is unavailable".
  static void ShowNetworkError(BoxCallback callback, const std::string& error);
  static void ShowUpdateBox(int64_t size, BoxCallback callback);
  // The forced-update box: its button opens the url and quits.
  static void ShowNewRelease(const std::string& url);
  // A fresh screen from the loading-screen bundle in the data folder.
  static void Reload();
  // The built-in text of the current language: Chinese for "CN", English otherwise.
  static std::string _L(const std::string& key);
  static void InitLoadingLocalization();
  // "(4.77MB)": the update box's size text; empty below 1 byte.
  static std::string SizeText(int64_t size);

  void LoadingShow();
  void LoadingUpdate(float progress, const std::string& label);
  void LoadingHide(bool isDestory);
  void SetVersionInfo(const std::string& app, const std::string& res);
  void SetTipsText(const std::string& tips);
  void ShowPopBox(const std::string& title, const std::string& content, BoxCallback callback);
  void ShowConfirmBox(const std::string& title, const std::string& content, const std::string& btnTxt,
                      ConfirmCallback callback);

  void Awake() override;
  void Start() override;
  void Update() override;

  LogoLoading() = default;
  LogoLoading(const LogoLoading&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LogoLoading>(); }
  void RemapReferences(const engine::CloneMap& map) override;

  static void ResetForTests();

 private:
  static inline int32_t m_dlcMaxProgress = 50;
  void SetChildText(const char* child, const std::string& text);
  void OpenBox(const std::string& title, const std::string& content, bool twoButtons);
  void CloseBox();
};
