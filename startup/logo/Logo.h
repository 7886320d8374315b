#pragma once
// The boot object of the first scene. At creation it loads the hot patches,
// starts the logging facade and reads the developer switches; when it starts
// it brings up the platform services, the language and the device
// identifiers, shows the loading screen and runs the boot chain:
//   Init -> PullEntranceData -> CheckResUpdate -> InitVerRes ->
//   (LoadServerRes | LoadLocalRes) -> LoadRes -> (DownloadRes) -> OnDownloadOver
// each step a routine on this object that waits for the next, so one stop
// ends the whole chain. Dialog answers continue it; ReInit begins it anew.
// Afterwards it stays across scene loads and pumps the debug console and the
// script host every frame. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "platform/services/Names.h"

class Logo : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Logo";

  enum class UpdateType : int32_t { UpdateDisabled = 1, UpdateInLogo = 2, UpdateInGame = 3, UpdateInStore = 4 };

  static constexpr const char* LOGO_KEY_GUID = "player_guid";
  static constexpr const char* LOGO_KEY_ADID = "player_adid";
  static constexpr const char* LOGO_KEY_GAID = "google_aid";
  static constexpr const char* LOGO_KEY_ANDROID_ID = "player_android_id";

  // Analytics event tokens sent one by one after start-up; when the scene
  // gives some, no event is sent at all.
  std::vector<std::string> m_AdjustEventConfig;
  // Goes from the catalogue straight to the final step, downloading nothing.
  bool skipDownload = false;

  // The object carrying the boot object; set at creation, never cleared.
  static engine::SceneObject* LogoRoot() { return s_LogoRoot.Get(); }
  // Raised with the failure's text when the root script fails to start: the
  // game goes no further, so whoever drives the frames may end the run.
  static engine::Event<const std::string&>& RootScriptFailed();

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnApplicationQuit() override;

  // Stops every routine of the boot object and starts Init again. Boxes
  // already open stay open; their answers then only close them.
  void ReInit();
  // Re-requests the entrance data on the routine manager and reports 0
  // fresh, 1 failed with valid cached data, 2 no network, 3 failed.
  static void RefreshEntrance(std::function<void(int32_t)> callback);
  // The change list against the server catalogue, then the boot download.
  engine::Routine InGameUpdateRes();

  static bool IsUpdateEnabled(UpdateType type);
  static bool IsCachedEntraceDataAvilable();
  static KX::Names::Env GetEnv();
  std::string Language() const;
  void SetLanguage(const std::string& value);

  // The boot chain.
  engine::Routine Init();
  engine::Routine PullEntranceData();
  engine::Routine CheckResUpdate();
  engine::Routine InitVerRes();
  engine::Routine LoadServerRes();
  engine::Routine LoadLocalRes();
  engine::Routine LoadRes(bool fromServer, bool isCached);
  engine::Routine DownloadRes();
  engine::Routine OnDownloadOver();
  engine::Routine CheckAdjustEvent();

  void SetupXFlags();
  void InitAdjustEvent();
  void VarifyIdentifiers();
  static void VarifyGoogleAID();
  static std::string VarifyGUID();
  static std::string VarifyAndroidID();
  static void VarifyAdvertisingID();

  // "1.50m/10.00m": both sizes in units of 1,048,576 bytes, cut to hundredths.
  static std::string DownloadText(int64_t done, int64_t total);
  // The forced update's store page: "download_url" when it is a web or
  // store address, else the package's own store page.
  static std::string StoreAddress();

  Logo() = default;
  Logo(const Logo&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Logo>(); }

  static void ResetForTests();

 private:
  // The handler of a box opened by the current chain: an answer to a box of
  // a chain that ReInit replaced only closes it.
  std::function<void(bool)> Answer(std::function<void(Logo&, bool)> then);
  void StartStep(engine::Routine step) { StartCoroutine(std::move(step)); }
  void StartAgainOrQuit(bool again);
  void OnDownloadEnd(int64_t done, int64_t total);
  // The downloaded version's patches reloaded, the version recorded and shown.
  void RecordDownloadedVersion();
  // The change list could not be built: the network box, whose confirm begins the chain anew.
  void ChangedListFailed();

  static inline engine::Ref<engine::SceneObject> s_LogoRoot;
  int chain_ = 0;
};
