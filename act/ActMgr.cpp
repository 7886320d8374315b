/*
 * Loads the act sets named by a filter, creates running sets from them and steps those each frame.
 * A started set waits in a queue, joins the main map, which holds one set per cookie, and moves to
 * the independent list when cancelled, to be stepped there until it should end. Acts may call back
 * into the manager while it steps, so two walking flags delay changes: emptied map entries are
 * noted in drops_, and sets ended from outside the walk are kept alive in retired_. Init comes
 * first, since it supplies the filter that reloads use.
 */
#include "act/ActMgr.h"

#include <map>

#include "act/ActTrace.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/runtime/Time.h"
#include "engine/text/Format.h"

namespace KXW::Act {

namespace {

// A local static, so the map exists whenever a registration first asks for it, even during static
// construction. std::less<> lets CreateAct search by string_view without building a string.
std::map<std::string, ActMgr::ActMaker, std::less<>>& Makers() {
  static std::map<std::string, ActMgr::ActMaker, std::less<>> makers;
  return makers;
}

// With args the line ends in the arguments, as in "act set started: Burn (hero) {level = 2}";
// without them it ends in the live time, as in "act set ended: Burn (hero) at live time 1.50".
void TraceSet(const char* what, const ActSet& set, const ActMgr::Args* args = nullptr) {
  if (!ActTrace::Enabled) return;
  std::string line = "act set ";
  line += what;
  line += ": ";
  line += set.ActSetDataName();
  line += " (";
  line += set.Cookie;
  line += ")";
  if (args) {
    line += " {";
    bool first = true;
    for (const auto& [k, v] : *args) {
      if (!first) line += ", ";
      first = false;
      line += k;
      line += " = ";
      line += v;
    }
    line += "}";
  } else {
    line += " at live time ";
    line += engine::text::Format("{0:F2}", set.LiveTime);
  }
  ActTrace::Record(std::move(line));
}

}  // namespace

void ActMgr::RegisterActKind(const std::string& typeWord, ActMaker maker) { Makers()[typeWord] = std::move(maker); }
bool ActMgr::HasActKind(const std::string& typeWord) { return Makers().contains(typeWord); }
void ActMgr::UnregisterActKind(const std::string& typeWord) { Makers().erase(typeWord); }

void ActMgr::Init(const std::string& filterPath, ActSoundPlayFn soundPlay) {
  actSoundPlay_ = std::move(soundPlay);
  _actAssetFilter = ResourceMgr::LoadResource<ActAssetFilter>(filterPath);
  m_ActSetDataMap = LoadActAssets(_actAssetFilter);
  ParseActSetData();
}

// An entry that fails to load is skipped and the others go on. When two sets share a name the
// first one loaded stays; pathOf serves only to name its path in the error.
std::shared_ptr<ActMgr::ActSetDataTable> ActMgr::LoadActAssets(const std::shared_ptr<ActAssetFilter>& filter) {
  auto table = std::make_shared<ActSetDataTable>();
  D::Assert(filter != nullptr, "Null ActAssetFilter");
  if (!filter) return table;
  std::map<std::string, std::string> pathOf;
  for (const ActAsset& entry : filter->assets) {
    auto data = ResourceMgr::LoadResource<ActSetData>(entry.path);
    if (!data) {
      D::Error("[ActMgr] Failed to load '" + entry.path + "', it was ignored.");
      continue;
    }
    if (!table->TryAdd(data->Name, data)) {
      D::Error("[ActMgr] Act set '{0}' of '{1}' is already loaded from '{2}', it was ignored.", data->Name,
               entry.path, pathOf[data->Name]);
      continue;
    }
    pathOf[data->Name] = entry.path;
  }
  return table;
}

void ActMgr::ReloadSkillActionData() {
  m_ActSetDataMap.reset();
  m_ActSetDataMap = LoadActAssets(_actAssetFilter);
  ParseActSetData();
  D::Log("Skill config data load finished.");
}

void ActMgr::Refresh(ActSetData* actSetData) {
  D::Assert(actSetData != nullptr, "Null ActSetData");
  if (!actSetData) return;
  actSetData->Clear();
  ParseActSetDataProperties(*actSetData);
}

// The filter is kept, so ReloadSkillActionData or GetAllActSetDataName can build the table again.
void ActMgr::Clear() {
  actSoundPlay_ = nullptr;
  m_ActSetDataMap.reset();
}

std::shared_ptr<ActSetData> ActMgr::GetActSetData(const std::string& name) {
  if (!m_ActSetDataMap) return nullptr;
  const auto* data = m_ActSetDataMap->Find(name);
  return data ? *data : nullptr;
}

bool ActMgr::ContainsActSetData(const std::string& name) { return m_ActSetDataMap && m_ActSetDataMap->ContainsKey(name); }

std::vector<std::string> ActMgr::GetAllActSetDataName() {
  if (!m_ActSetDataMap) ReloadSkillActionData();
  std::vector<std::string> names;
  for (const auto& name : m_ActSetDataMap->Keys()) names.push_back(name);
  return names;
}

// Each path is followed by '#', the last one too: paths a and b give "a#b#". Repeated paths are
// kept, and an unknown name gives an empty string.
std::string ActMgr::GetAllAssetPaths(const std::string& name) {
  std::string out;
  const auto data = GetActSetData(name);
  if (!data) return out;
  for (const auto& act : data->AllActData) {
    if (!act) continue;
    for (const ActPropertyData& p : act->RawProperties) {
      if (p.name != "asset" && p.name != "main_asset" && p.name != "sub_asset") continue;
      out += p.value;
      out += '#';
    }
  }
  return out;
}

std::shared_ptr<ActSet> ActMgr::CreateActSet(const std::string& name, const std::string& cookie, Args skillArgs) {
  auto data = GetActSetData(name);
  if (!data) {
    D::Warning("[ActMgr] 获取指定AS信息失败，asn = {0}", name);
    return nullptr;
  }
  auto para = std::make_shared<PropertiesParameter>(std::move(skillArgs));
  auto set = std::make_shared<ActSet>(cookie, std::move(data), para);
  para->BindActSet = set.get();
  return set;
}

// The new set is created before the cookie's running set is cancelled, so an unknown name leaves
// the old one running. Start is called at once, but the first Update comes a frame later, because
// UpdateMain steps the map before it takes in the queue.
bool ActMgr::StartActSet(const std::string& name, const std::string& cookie, Args param) {
  const bool tracing = ActTrace::Enabled;
  Args traced = tracing ? param : Args{};
  auto set = CreateActSet(name, cookie, std::move(param));
  if (!set) return false;
  CancelActSet(cookie);
  AddActSetDrive(set);
  set->Start();
  if (tracing) TraceSet("started", *set, &traced);
  return true;
}

void ActMgr::MoveToIndependent(std::shared_ptr<ActSet> set) {
  set->Cancel();
  TraceSet("cancelled", *set);
  m_DriveListIndependent.push_back(std::move(set));
}

// During the main walk the slot is emptied but left in place, since removing an entry would
// disturb the iteration; UpdateMain removes it afterwards.
void ActMgr::CancelActSet(const std::string& cookie) {
  std::shared_ptr<ActSet>* slot = m_DriveMapMain.Find(cookie);
  if (!slot) return;
  std::shared_ptr<ActSet> set = std::move(*slot);
  if (walkingMain_) {
    drops_.push_back(cookie);
  } else {
    m_DriveMapMain.Remove(cookie);
  }
  if (set) MoveToIndependent(std::move(set));
}

void ActMgr::AddActSetDrive(std::shared_ptr<ActSet> actSet) {
  if (actSet) m_ActSetsToBeDriven.push_back(std::move(actSet));
}

void ActMgr::DestroyAllActSet() {
  for (auto& [cookie, set] : m_DriveMapMain) {
    if (!set) continue;
    // Taken out of its slot before End, so a call made from End finds the slot empty. During a
    // walk retired_ then keeps the set alive, as UpdateMain may still be inside its Update through
    // a raw pointer.
    std::shared_ptr<ActSet> s = std::move(set);
    s->End();
    TraceSet("ended", *s);
    if (walkingMain_) drops_.push_back(cookie);
    if (walkingMain_ || walkingIndependent_) retired_.push_back(std::move(s));
  }
  if (!walkingMain_) m_DriveMapMain.Clear();
  for (auto& set : m_DriveListIndependent) {
    if (!set) continue;
    std::shared_ptr<ActSet> s = std::move(set);
    s->End();
    TraceSet("ended", *s);
    if (walkingMain_ || walkingIndependent_) retired_.push_back(std::move(s));
  }
  // The walk of the list removes the emptied entries itself.
  if (!walkingIndependent_) m_DriveListIndependent.clear();
}

std::shared_ptr<Act> ActMgr::CreateAct(ActSet* actSet, const ActData* actData, PropertiesParameter* para) {
  D::Assert(actData != nullptr, "Null act data.");
  D::Assert(para != nullptr, "Null act parameters.");
  if (!actSet || !actData || !para) return nullptr;
  para->CurrentRefActData = actData;
  // Keeps the word after the last dot: "A.B.Move" gives "Move". Without a dot rfind returns npos,
  // and npos + 1 wraps to 0, which keeps the whole string.
  const std::string_view kind = std::string_view(actData->NodeType).substr(actData->NodeType.rfind('.') + 1);
  auto maker = Makers().find(kind);
  if (maker == Makers().end() || !maker->second) return nullptr;
  std::shared_ptr<Act> act = maker->second(*actSet, *para);
  if (act) ++liveActs_;
  return act;
}

void ActMgr::DestroyAct(Act* act) {
  if (act) --liveActs_;
}

void ActMgr::Update() {
  // A script run by an act that steps the manager again would walk the map under its own walk.
  if (walkingMain_ || walkingIndependent_) {
    D::Error("[ActMgr] Update called while the act sets are stepped; ignored.");
    return;
  }
  const float dt = engine::Time::DeltaTime();
  const TimeDeltaInfo step(dt, 1, dt);
  // Independent sets go first, so a set cancelled during the main walk isn't stepped a second time
  // in the same frame.
  UpdateIndependent(step);
  UpdateMain(step);
}

void ActMgr::UpdateIndependent(const TimeDeltaInfo& step) {
  walkingIndependent_ = true;
  // Walking backwards lets an entry be erased without shifting those still to be visited. Sets
  // appended meanwhile wait for the next frame.
  for (size_t i = m_DriveListIndependent.size(); i-- > 0;) {
    if (i >= m_DriveListIndependent.size()) continue;
    std::shared_ptr<ActSet> set = m_DriveListIndependent[i];
    if (!set) {
      m_DriveListIndependent.erase(m_DriveListIndependent.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (set->ShouldEnded()) {
      set->End();
      TraceSet("ended", *set);
      m_DriveListIndependent.erase(m_DriveListIndependent.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      set->Update(step);
    }
  }
  walkingIndependent_ = false;
  if (!retired_.empty() && !walkingMain_) retired_.clear();
}

void ActMgr::UpdateMain(const TimeDeltaInfo& step) {
  walkingMain_ = true;
  for (auto& [cookie, slot] : m_DriveMapMain) {
    if (!slot) {
      drops_.push_back(cookie);
      continue;
    }
    // The set outlives its own step: whatever drops it meanwhile retires it until the walk is over.
    ActSet* set = slot.get();
    if (set->ShouldEnded()) {
      set->End();
      TraceSet("ended", *set);
      slot.reset();
      drops_.push_back(cookie);
    } else {
      set->Update(step);
    }
  }
  walkingMain_ = false;
  if (!retired_.empty() && !walkingIndependent_) retired_.clear();
  for (const std::string& cookie : drops_) {
    const std::shared_ptr<ActSet>* slot = m_DriveMapMain.Find(cookie);
    // A cookie can be noted more than once; after the first removal Find gives null and the rest
    // do nothing.
    if (slot && !*slot) m_DriveMapMain.Remove(cookie);
  }
  drops_.clear();
  // Goes by index and copies the pointer, since cancelling an earlier set may queue another and
  // move the vector's storage.
  for (size_t i = 0; i < m_ActSetsToBeDriven.size(); ++i) {
    std::shared_ptr<ActSet> set = m_ActSetsToBeDriven[i];
    std::shared_ptr<ActSet>& slot = m_DriveMapMain[set->Cookie];
    // Two starts under one cookie in one frame: the later runs, the earlier ends in the independent list.
    if (slot) MoveToIndependent(std::move(slot));
    slot = std::move(set);
    TraceSet("moved into the main map", *slot);
  }
  m_ActSetsToBeDriven.clear();
}

// Drops the sets without calling End or Cancel on them; the registered act kinds stay.
void ActMgr::ResetForTests() {
  m_ActSetDataMap.reset();
  _actAssetFilter.reset();
  m_ActSetsToBeDriven.clear();
  m_DriveMapMain.Clear();
  m_DriveListIndependent.clear();
  actSoundPlay_ = nullptr;
  liveActs_ = 0;
  walkingMain_ = walkingIndependent_ = false;
  drops_.clear();
  retired_.clear();
  ActTrace::Take();
}

}  // namespace KXW::Act
