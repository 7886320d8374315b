#pragma once
// The registry of actors by name. It creates actors under a caller's name or
// a generated pool name, keeps idle actors per asset path under an inactive
// pool root (the last returned is handed out first), destroys actors at once
// or 30 s of game time after a request, and trims expired and excess actors
// at most seven of each per Update. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "act/actor/Actor.h"
#include "engine/collections/Dictionary.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace KXW::Act {

class ActorMgr {
 public:
  class PoolInfo {
   public:
    // A negative delay gives the destroy time -1.
    PoolInfo(std::string name, float delay);
    const std::string& GetName() const { return _name; }
    float GetDestroyTime() const { return _destroyTime; }

   private:
    std::string _name;
    float _destroyTime;
  };

  static constexpr float kDelayDestroySeconds = 30.0f;
  static constexpr int kMaxDestroysPerUpdate = 7;

  // The registry size, refreshed by every Update.
  static inline int ActorCount = 0;

  static void Init();
  static std::shared_ptr<Actor> GetActor(const std::string& name);
  static std::shared_ptr<Actor> CreateActor(const std::string& name, const std::string& assetPath, bool async);
  static std::shared_ptr<Actor> CreateActor(const std::string& name, engine::SceneObject* obj);
  static std::shared_ptr<Actor> CreateActorUsePool(const std::string& assetPath, bool async);
  static void DeleteActorToPool(const std::shared_ptr<Actor>& actor, const std::string& assetPath, int destroyCount);
  static void DestroyActor(const std::string& name, bool immediately);
  static void DestroyActorImmediate(const std::string& name);
  static void SetConstSpeed(float constSpeed);
  static void Update();
  static void DestroyExcessActors();
  static void DestroyAllActors();
  static void Destroy();

  // For tests and the overlay.
  static engine::Transform* PoolRoot() { return _poolRoot.Get(); }
  static const std::vector<PoolInfo>* PoolOf(const std::string& assetPath) { return _poolInfos.Find(assetPath); }
  static bool IsDelayDestroying(const std::string& name) { return DelayDestroyActors.ContainsKey(name); }
  static void ResetForTests();

 private:
  static void Register(const std::shared_ptr<Actor>& actor);
  static std::shared_ptr<Actor> Revive(const std::string& name);

  static inline engine::Dictionary<std::string, std::shared_ptr<Actor>> _actors;
  static inline engine::Dictionary<std::string, std::vector<PoolInfo>> _poolInfos;
  static inline engine::Dictionary<std::string, int32_t> _poolCount;
  static inline engine::Dictionary<std::string, int32_t> _destroyCount;
  static inline bool m_destroyed = false;
  static inline engine::Ref<engine::Transform> _poolRoot;
  static inline engine::Dictionary<std::string, float> DelayDestroyActors;
  static inline std::vector<std::string> ToDestroyActor;
  static inline engine::Dictionary<std::string, int> ToDestroyInfo;
};

}  // namespace KXW::Act
