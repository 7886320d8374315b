#pragma once
// The script host's contract, its registration slot, and the static facade
// the rest of the system calls; calls are skipped while no host is registered.
#include <string>
#include <vector>

#include "engine/lua/LuaRef.h"

using LuaResult = std::vector<engine::lua::LuaValue>;

class ILuaHost {
 public:
  virtual ~ILuaHost() = default;
  virtual std::string Version() = 0;
  virtual LuaResult DoString(const std::string& text) = 0;
  virtual void Init(const std::string& rootFile) = 0;
  virtual std::string TraceBack() = 0;
  virtual void FixedUpdate() = 0;
  virtual void Update() = 0;
  virtual void LateUpdate() = 0;
};

// Each interface operation reaches the implementation's protected operation
// of the same name with a "Do" prefix (C++ cannot give both one name).
class LuaMgrBase : public ILuaHost {
 public:
  static LuaMgrBase* Mgr() { return sMgr; }
  static void SetMgr(LuaMgrBase* mgr) { sMgr = mgr; }

  std::string Version() final { return DoVersion(); }
  LuaResult DoString(const std::string& text) final { return DoDoString(text); }
  void Init(const std::string& rootFile) final { DoInit(rootFile); }
  std::string TraceBack() final { return DoTraceBack(); }
  void FixedUpdate() final { DoFixedUpdate(); }
  void Update() final { DoUpdate(); }
  void LateUpdate() final { DoLateUpdate(); }

 protected:
  virtual std::string DoVersion() = 0;
  virtual LuaResult DoDoString(const std::string& text) = 0;
  virtual void DoFixedUpdate() = 0;
  virtual void DoInit(const std::string& rootFile) = 0;
  virtual void DoLateUpdate() = 0;
  virtual std::string DoTraceBack() = 0;
  virtual void DoUpdate() = 0;

 private:
  static inline LuaMgrBase* sMgr = nullptr;
};

class LuaMgr {
 public:
  static constexpr const char* LuaFolder = "Assets/LuaCode/";
  static constexpr const char* LuaEntry = "LuaRoot.lua";

  static ILuaHost* Mgr() { return LuaMgrBase::Mgr(); }
  // An empty root name starts "LuaRoot.lua".
  static void Init(const std::string& rootFile = {});
  static LuaResult DoString(const std::string& text);
  static std::string TraceBack();
  static std::string Version();
  static void FixedUpdate();
  static void Update();
  static void LateUpdate();
};
