/*
 * Keeps one Lua environment for the process and drives it from start to close. A start-up hook
 * puts a host in the LuaMgrBase slot; Init then closes any earlier environment, builds a new one
 * and runs the root script and its main. From then on the pumps call the functions fetched during
 * that Init. Helper functions and the script source belong before Init, because the helper table
 * is filled only there and the loader finds nothing without a source.
 */
#include "core/script/LuaHost.h"

#include <stdexcept>

#include "core/log/D.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/StartupHooks.h"

namespace {

struct HelperFunction {
  std::string name;
  lua_CFunction fn;
};

// Built on first use, so a registration made during static initialisation finds the list ready.
std::vector<HelperFunction>& HelperFunctions() {
  static std::vector<HelperFunction> v;
  return v;
}

LuaHost::ScriptSource& Source() {
  static LuaHost::ScriptSource s;
  return s;
}

std::unique_ptr<LuaHost>& Instance() {
  static std::unique_ptr<LuaHost> host;
  return host;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

engine::StartupHook gLuaHostHook(engine::StartupPhase::AfterFirstScene, "LuaHost.CheckInstance",
                                 [] { LuaHost::CheckInstance(); });

}  // namespace

// The maximum starts as nil, not 0, so negative keys work: keys -3 and -1.5 give -1.5, and a table
// without numeric keys gives nil.
const char* const LuaHost::TabMaxN = R"(
function table_maxn(t)
  local mn = nil
  for k, _ in pairs(t) do
    if type(k) == type(1001) then
      if mn == nil or mn < k then mn = k end
    end
  end
  return mn
end
table.maxn = table_maxn
)";

void LuaHost::CheckInstance() {
  if (LuaMgrBase::Mgr()) return;
  Instance() = std::make_unique<LuaHost>();
  LuaMgrBase::SetMgr(Instance().get());
}

void LuaHost::RegisterHelperFunction(std::string name, lua_CFunction fn) {
  // A repeated name keeps its place and takes the new function. An environment already open keeps
  // the table it was given until the next Init.
  for (auto& h : HelperFunctions())
    if (h.name == name) {
      h.fn = fn;
      return;
    }
  HelperFunctions().push_back({std::move(name), fn});
}

void LuaHost::SetScriptSource(ScriptSource source) { Source() = std::move(source); }

engine::Event<>& LuaHost::EnvClosing() {
  static engine::Event<> e;
  return e;
}

// An empty result means the script was not found, while a source that throws becomes an error
// naming the file. The extension is added to a copy, so `filepath` stays as passed.
std::optional<std::string> LuaHost::LuaLoader(std::string& filepath) {
  if (filepath == engine::lua::LuaEnv::kUtilModule) return std::nullopt;
  std::string name = EndsWith(filepath, ".lua") ? filepath : filepath + ".lua";
  try {
    if (!Source()) return std::nullopt;
    return Source()(std::string(LuaMgr::LuaFolder) + name);
  } catch (const std::exception& e) {
    // "/n" is two characters: the message keeps that form.
    throw std::runtime_error("Load File Fail:" + name + "/n" + e.what());
  }
}

std::string LuaHost::DoVersion() { return engine::lua::LuaEnv::Version(); }

LuaResult LuaHost::DoDoString(const std::string& text) {
  if (!sEnv) return {};
  return sEnv->DoString(text, "chunk");
}

void LuaHost::CloseEnv() {
  if (!sEnv) return;
  // Callbacks into the environment held by C++ go first.
  EnvClosing().Invoke();
  // These functions and the patch replacements refer into the environment, so they are released
  // before it is destroyed.
  _luaRenderingUpdateFunc = {};
  _luaFixedUpdateFunc = {};
  _luaLateUpdateFunc = {};
  engine::patch::PatchRegistry::DropReplacements(sEnv.get());
  sEnv.reset();
}

// The host stays registered, so a later Init can open a new environment.
void LuaHost::Close() {
  if (Instance()) Instance()->CloseEnv();
}

void LuaHost::DoInit(const std::string& luaEntry) {
  // A restart replaces the environment.
  CloseEnv();
  sEnv = std::make_unique<engine::lua::LuaEnv>();
  OpenHelper(sEnv->State());
  // The loader has to be in place before the root script, which is itself fetched through
  // `require`.
  sEnv->AddLoader([](std::string& name) { return LuaLoader(name); });
  sEnv->DoString(TabMaxN, "chunk");
  // Patches loaded at boot run here, so the root script already sees them.
  engine::patch::PatchRegistry::ApplyTo(*sEnv);
  OnLuaInitCompleted(luaEntry);
}

void LuaHost::OpenHelper(lua_State* L) {
  lua_newtable(L);
  lua_pushcfunction(L, &LuaHost::DoFile);
  lua_setfield(L, -2, "dofile");
  for (const auto& h : HelperFunctions()) {
    lua_pushstring(L, h.name.c_str());
    lua_pushcfunction(L, h.fn);
    // With key and value pushed, the new table sits at -3; the call pops both and leaves the table
    // on top for the next round.
    lua_rawset(L, -3);
  }
  engine::lua::LuaValue helper = engine::lua::LuaValue::FromStack(L, -1);
  lua_pop(L, 1);
  if (!sEnv->SetPath("helper", helper))
    throw std::runtime_error("LuaHost: setting the global \"helper\" failed");
}

void LuaHost::OnLuaInitCompleted(const std::string& luaEntry) {
  sEnv->DoString("require '" + luaEntry + "'", "@LuaRoot");
  D::Assert(sEnv->State() != nullptr, "");
  // Fetched once, after the root script has defined them; a global redefined later is not picked
  // up. They are cached before main is looked up, so a missing main still leaves the pumps
  // working.
  _luaFixedUpdateFunc = sEnv->GetFunction(FixedUpdateFuncName);
  _luaRenderingUpdateFunc = sEnv->GetFunction(RenderingUpdateFuncName);
  _luaLateUpdateFunc = sEnv->GetFunction(LateUpdateFuncName);
  engine::lua::LuaFunction mainFn = sEnv->GetFunction("main");
  if (!mainFn) throw std::runtime_error("LuaHost: the root script defines no global function 'main'");
  mainFn.Call<void>();
}

int LuaHost::DoFile(lua_State* L) {
  const int base = lua_gettop(L);
  const char* requested = luaL_checkstring(L, 1);
  int status = -1;
  bool failed = false;
  {
    // C++ frames with destructors end here, before any lua_error.
    std::string error;
    try {
      std::string name = requested;
      engine::lua::LuaEnv* env = engine::lua::LuaEnv::From(L);
      status = env ? env->LoadScript(name, L) : -1;
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!error.empty() || (status != LUA_OK && status != -1 && status != LUA_ERRSYNTAX)) {
      lua_pushstring(L, error.c_str());
      failed = true;
    }
  }
  if (failed) return lua_error(L);
  // -1 marks a script that was not found or a state without an environment; it is raised as an
  // error, not returned.
  if (status == -1) return luaL_error(L, "Can't find %s", requested);
  if (status == LUA_ERRSYNTAX) {
    lua_pushfstring(L, "error loading module '%s':\n\t%s", requested, lua_tostring(L, -1));
    return lua_error(L);
  }
  // The chunk runs without arguments. If it fails, its message is left on the stack and returned
  // as the single result.
  lua_pcall(L, 0, LUA_MULTRET, 0);
  // `base` counts dofile's own arguments, which stay below the results: two arguments and two
  // results give 4 - 2 = 2.
  return lua_gettop(L) - base;
}

void LuaHost::DoFixedUpdate() {
  if (!sEnv) return;
  // Ticks even when the script defines no FixedUpdate; the other two pumps do not tick.
  sEnv->Tick();
  if (_luaFixedUpdateFunc) _luaFixedUpdateFunc.Call<void>();
}

void LuaHost::DoUpdate() {
  if (sEnv && _luaRenderingUpdateFunc) _luaRenderingUpdateFunc.Call<void>();
}

void LuaHost::DoLateUpdate() {
  if (sEnv && _luaLateUpdateFunc) _luaLateUpdateFunc.Call<void>();
}

std::string LuaHost::DoTraceBack() {
  if (!sEnv) return {};
  return sEnv->TraceBack(0, "");
}

void LuaHost::ResetForTests() {
  if (sEnv) EnvClosing().Invoke();
  engine::patch::PatchRegistry::DropReplacements(sEnv.get());
  sEnv.reset();
  // Clears the slot only when it holds this host, so a host registered by other code stays.
  if (LuaMgrBase::Mgr() == Instance().get()) LuaMgrBase::SetMgr(nullptr);
  Instance().reset();
  Source() = nullptr;
}
