/*
 * Keeps a table from cut-scene name to director and drives the directors through it. Entries come
 * from the scan in Init or from a template in LoadAndRegister, and both end in Register, which
 * subscribes to the director's signals. The public calls act on the director alone; its signals
 * come back through OnPlayed, OnPaused and OnStopped, which raise the manager's events under the
 * name of the director's object. Update reports completion and shares completed_ with OnStopped,
 * so that one end is not reported by both. The table holds handles, so a lookup can find a name
 * whose director is gone.
 */
#include "map/overlays/TimelineMgr.h"

#include <cmath>
#include <vector>

#include "boot/resources/ResourceMgr.h"
#include "engine/prefab/Prefab.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

namespace Timeline {
namespace {

// Position and scale are reset relative to the new parent; the local rotation is not.
void Place(engine::Transform* t, engine::Transform* parent) {
  t->SetParent(parent, false);
  t->SetLocalPosition(engine::Vector3(0, 0, 0));
  t->SetLocalScale(engine::Vector3(1, 1, 1));
}

}  // namespace

// Null means either an unknown name or a destroyed director. PlayByName needs the difference and
// asks ContainsKey first.
engine::PlayableDirector* TimelineMgr::Registered(const std::string& name) const {
  const engine::Ref<engine::PlayableDirector>* entry = _directors.Find(name);
  return entry ? entry->Get() : nullptr;
}

void TimelineMgr::Init() {
  engine::Transform* own = GetSceneObject()->GetTransform();
  for (size_t i = 0; i < own->ChildCount(); ++i) {
    engine::SceneObject* child = own->GetChild(i)->GetSceneObject();
    // The false leaves out inactive objects, so a cut-scene that is already hidden is passed over,
    // also when Init runs again.
    auto* d = child->GetComponentInChildren<engine::PlayableDirector>(false);
    if (!d) continue;
    // Events report the name of the director's object, so it takes the child's name before the
    // stop below can raise one.
    d->GetSceneObject()->SetName(child->Name());
    Register(child->Name(), d);
    if (d->State() == engine::PlayState::Playing) d->Stop();
    d->GetSceneObject()->SetActive(false);
  }
}

void TimelineMgr::Register(const std::string& name, engine::PlayableDirector* d) {
  // The same director again (a scan after a load placed it here) keeps its one subscription.
  const bool known = Registered(name) == d;
  // Replaces an entry of the same name. The earlier director keeps its handlers and goes on
  // reporting.
  _directors.Set(name, engine::Ref<engine::PlayableDirector>(d));
  // Without this return a second scan would subscribe again, and each signal would raise its event
  // twice.
  if (known) return;
  // Through a handle: a director placed elsewhere can outlive this manager.
  engine::Ref<TimelineMgr> self(this);
  d->played.Add([self](engine::PlayableDirector* p) {
    if (TimelineMgr* m = self.Get()) m->OnPlayed(p);
  });
  d->paused.Add([self](engine::PlayableDirector* p) {
    if (TimelineMgr* m = self.Get()) m->OnPaused(p);
  });
  d->stopped.Add([self](engine::PlayableDirector* p) {
    if (TimelineMgr* m = self.Get()) m->OnStopped(p);
  });
}

engine::PlayableDirector* TimelineMgr::LoadAndRegister(const std::string& name, engine::Transform* target) {
  std::string path = kAssetFolder;
  path += name;
  path += engine::prefab::kTemplateExtension;
  engine::SceneObject* o = ResourceMgr::LoadSceneObject(path);
  if (!o) {
    engine::Log::Warning("goTimeline is null");
    return nullptr;
  }
  o->SetName(name);
  Place(o->GetTransform(), target ? target : GetSceneObject()->GetTransform());
  auto* d = o->GetComponentInChildren<engine::PlayableDirector>(false);
  // The loaded object stays in the scene without an entry, so asking for the name again loads
  // another copy.
  if (!d) return nullptr;
  // The object's root and the director's object now share the name; the events read the second.
  d->GetSceneObject()->SetName(name);
  Register(name, d);
  return d;
}

// Loads a new copy even when the name is registered, and the new director takes over the entry.
void TimelineMgr::PreLoadTimelineAsset(const std::string& timelineName, engine::Transform* targetTransform) {
  engine::PlayableDirector* d = LoadAndRegister(timelineName, targetTransform);
  if (!d) return;
  if (d->State() == engine::PlayState::Playing) d->Stop();
  d->GetSceneObject()->SetActive(false);
}

bool TimelineMgr::PlayByName(const std::string& timelineName, engine::Transform* targetTransform) {
  if (_directors.ContainsKey(timelineName)) {
    engine::PlayableDirector* d = Registered(timelineName);
    // The entry of a destroyed director blocks loading until Update, PauseAll or StopAll drops it;
    // after that the name loads afresh.
    if (!d) return false;
    // Counts as success, but the target is not applied to a cut-scene that is already playing.
    if (d->State() == engine::PlayState::Playing) return true;
    d->GetSceneObject()->SetActive(true);
    d->Play();
    // Moves the director's own object, while the loading path places the root of the loaded
    // template.
    if (targetTransform) Place(d->GetSceneObject()->GetTransform(), targetTransform);
    return true;
  }
  engine::PlayableDirector* d = LoadAndRegister(timelineName, targetTransform);
  if (!d) return false;
  d->Play();
  return true;
}

// A time out of range is ignored, not clamped, and both bounds are allowed. With an initial time
// of 5 and a duration of 10, offset 4 goes to 9, absolute 4 is refused and absolute 15 is
// accepted.
void TimelineMgr::Jump2SpecifiedTime(const std::string& timelineName, int timeStamp, bool isOffset) {
  engine::PlayableDirector* d = Registered(timelineName);
  if (!d) return;
  const double i = d->initialTime;
  const double span = d->Duration();
  if (isOffset) {
    if (timeStamp < 0 || timeStamp > span) return;
    d->SetTime(i + timeStamp);
  } else {
    if (timeStamp < i || timeStamp > i + span) return;
    d->SetTime(timeStamp);
  }
}

void TimelineMgr::PauseByName(const std::string& timelineName, bool hide) {
  engine::PlayableDirector* d = Registered(timelineName);
  // Checked before hide is looked at, so a cut-scene that is already paused stays visible even
  // with hide set.
  if (!d || d->State() != engine::PlayState::Playing) return;
  d->Pause();
  if (hide) d->GetSceneObject()->SetActive(false);
}

void TimelineMgr::ResumeByName(const std::string& timelineName) {
  engine::PlayableDirector* d = Registered(timelineName);
  // A stopped director also reports Paused, so it passes this check too.
  if (!d || d->State() != engine::PlayState::Paused) return;
  d->GetSceneObject()->SetActive(true);
  d->Resume();
}

void TimelineMgr::StopByName(const std::string& timelineName) {
  engine::PlayableDirector* d = Registered(timelineName);
  if (!d) return;
  // A paused one is hidden as it is: it keeps its place and no stop is raised.
  if (d->State() == engine::PlayState::Playing) d->Stop();
  d->GetSceneObject()->SetActive(false);
}

void TimelineMgr::PauseAll() {
  std::vector<std::string> gone;
  for (const auto& [name, ref] : _directors) {
    engine::PlayableDirector* d = ref.Get();
    if (!d) {
      gone.push_back(name);
    } else if (d->State() == engine::PlayState::Playing) {
      d->Pause();
    }
  }
  // Names are removed after the loop, because removing them inside it would change the table
  // during the walk.
  for (const std::string& name : gone) _directors.Remove(name);
}

void TimelineMgr::StopAll() {
  std::vector<std::string> gone;
  for (const auto& [name, ref] : _directors) {
    engine::PlayableDirector* d = ref.Get();
    if (!d) {
      gone.push_back(name);
      continue;
    }
    if (d->State() == engine::PlayState::Playing) d->Stop();
    // Hides the live directors whatever their state; one that was merely paused disappears without
    // a stop event.
    d->GetSceneObject()->SetActive(false);
  }
  for (const std::string& name : gone) _directors.Remove(name);
}

void TimelineMgr::Update() {
  if (_directors.Empty()) return;
  std::vector<std::string> gone;
  std::vector<engine::PlayableDirector*> done;
  for (const auto& [name, ref] : _directors) {
    engine::PlayableDirector* d = ref.Get();
    if (!d) {
      gone.push_back(name);
      continue;
    }
    // A looping cut-scene has no completion to report, and a hidden one must not repeat its own.
    if (!d->GetSceneObject()->ActiveSelf() || d->extrapolationMode == engine::DirectorWrapMode::Loop) continue;
    // With a duration of 10, a time of 9.98 is 0.02 away and counts, while 9.5 does not. A held
    // director rests at its end, so it is reported on each frame until it is hidden.
    if (std::fabs(static_cast<float>(d->Time()) - static_cast<float>(d->Duration())) <= kCompleteTolerance)
      done.push_back(d);
  }
  for (const std::string& name : gone) _directors.Remove(name);
  // Raised after the walk: a handler may play, load or stop cut-scenes.
  for (engine::PlayableDirector* d : done) {
    // Marked before the handlers run: if one of them stops the director, OnStopped erases the
    // mark. Set afterwards, it would linger and silence the completion of the next play.
    completed_.insert(d->GetInstanceID());
    onTimelineComplete.Invoke(d->GetSceneObject()->Name());
  }
}

void TimelineMgr::Print() {
  for (const auto& [name, ref] : _directors)
    if (engine::PlayableDirector* d = ref.Get()) {
      std::string line = "name is ";
      line += d->GetSceneObject()->Name();
      engine::Log::Error(line);
    }
  engine::Log::Error("TimelineMgr print function invoked");
}

void TimelineMgr::Destroy() { engine::Object::Destroy(GetSceneObject()); }

void TimelineMgr::OnPlayed(engine::PlayableDirector* d) { onTimelinePlay.Invoke(d->GetSceneObject()->Name()); }

void TimelineMgr::OnPaused(engine::PlayableDirector* d) { onTimelinePause.Invoke(d->GetSceneObject()->Name()); }

void TimelineMgr::OnStopped(engine::PlayableDirector* d) {
  // Copied before the handlers run, so both events carry the same name even if the first handler
  // renames the object.
  const std::string name = d->GetSceneObject()->Name();
  // Erased on every stop, whatever the wrap mode, so the next play starts unmarked.
  const bool reported = completed_.erase(d->GetInstanceID()) != 0;
  const bool none = d->extrapolationMode == engine::DirectorWrapMode::None;
  // Frames seldom land within the tolerance of the end; an end that the
  // check missed is still reported once, before the stop.
  if (none && d->EndedByItself() && !reported) onTimelineComplete.Invoke(name);
  onTimelineStop.Invoke(name);
  // Hidden after the handlers have run. In the other wrap modes hiding is left to StopByName and
  // StopAll.
  if (none) d->GetSceneObject()->SetActive(false);
}

}  // namespace Timeline
