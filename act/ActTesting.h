#pragma once
// For tests of the act run time: a recording act kind ("ActRecord") whose
// steps land in one log, act sets built in code and filed in the manager's
// table, and frames stepped by a given delta. Include it from tests only.
#include <memory>
#include <string>
#include <vector>

#include "act/ActMgr.h"

namespace KXW::Act::testing {

// "name" (string) labels it; "start_finished" (bool) is Start's answer;
// "steps" (int, -1 never) is the update after which it reports finished.
class ActRecord : public Act {
 public:
  static inline std::vector<std::string> log;
  static void Clear() { log.clear(); }

  ActRecord(ActSet& set, PropertiesParameter& para) : Act(set, para) {
    name_ = para.GetProperty<std::string>("name", "");
    startFinished_ = para.GetProperty<bool>("start_finished", false);
    steps_ = para.GetProperty<int>("steps", 1);
    log.push_back("new " + name_);
  }
  bool Start() override {
    log.push_back("start " + name_);
    return startFinished_;
  }
  bool Update(const TimeDeltaInfo&) override {
    log.push_back("update " + name_);
    return steps_ >= 0 && ++updates_ >= steps_;
  }
  void End(bool isCancel) override {
    Act::End(isCancel);
    log.push_back((isCancel ? "cancel " : "end ") + name_);
  }

 private:
  std::string name_;
  bool startFinished_ = false;
  int steps_ = 1;
  int updates_ = 0;
};

inline void RegisterActRecord() {
  ActMgr::RegisterActKind("ActRecord",
                          [](ActSet& set, PropertiesParameter& para) { return std::make_shared<ActRecord>(set, para); });
}

struct ActSpec {
  ActSpec(std::string s, std::string n, std::vector<ActPropertyData> p = {}, bool stop = false, bool create = false,
          float hide = 0, std::string t = "ActRecord")
      : start(std::move(s)), name(std::move(n)), properties(std::move(p)), stopWhenCancel(stop),
        createWhenCanceled(create), hideZoom(hide), type(std::move(t)) {}
  std::string start = "0";
  std::string name;
  std::vector<ActPropertyData> properties;
  bool stopWhenCancel = false;
  bool createWhenCanceled = false;
  float hideZoom = 0;
  std::string type = "ActRecord";
};

// A parsed act set of those acts.
inline std::shared_ptr<ActSetData> MakeActSet(const std::string& name, const std::vector<ActSpec>& acts) {
  auto set = std::make_shared<ActSetData>();
  set->Name = name;
  for (const ActSpec& a : acts) {
    auto data = std::make_shared<ActData>(a.type);
    data->RawStartTime = a.start;
    if (!a.name.empty()) data->AddRawProperty("name", a.name, "string");
    for (const ActPropertyData& p : a.properties) data->RawProperties.push_back(p);
    data->StopWhenCancel = a.stopWhenCancel;
    data->CreateWhenCanceled = a.createWhenCanceled;
    data->HideZoom = a.hideZoom;
    set->AddActData(data);
  }
  ActMgr::ParseActSetDataProperties(*set);
  return set;
}

// Files sets in the manager's table, as a load would.
inline void FileActSets(const std::vector<std::shared_ptr<ActSetData>>& sets) {
  auto table = std::make_shared<ActMgr::ActSetDataTable>();
  for (const auto& s : sets) table->Set(s->Name, s);
  ActMgr::UseActSetDataMapForTests(std::move(table));
}

inline void Frame(float dt) {
  const TimeDeltaInfo step(dt, 1, dt);
  ActMgr::UpdateIndependent(step);
  ActMgr::UpdateMain(step);
}

}  // namespace KXW::Act::testing
