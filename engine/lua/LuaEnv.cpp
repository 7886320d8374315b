/*
 * Creates, serves and closes one Lua state. The constructor ties the state to a shared EnvCore and
 * replaces the stock package searchers with one that asks the registered loaders. Path reads and
 * writes run as C functions under ProtectedCall, so a raising metamethod becomes a LuaError
 * instead of a panic. References dropped by C++ queue in EnvCore until Tick frees them, and the
 * destructor drains that queue before it detaches the core and closes the state.
 */
#include "engine/lua/LuaEnv.h"


#include "engine/lua/EngineExports.h"
#include "engine/lua/EventBinding.h"
#include "engine/lua/GlobalPath.h"
#include "engine/runtime/Log.h"

namespace engine::lua {

namespace {

// Served by the binding's own loader.
const char kUtilBody[] = R"(
-- True for nil and for bound objects whose engine object is gone.
function util.isnull(o)
  if o == nil then return true end
  if type(o) ~= "userdata" then return false end
  local mt = getmetatable(o)
  local f = type(mt) == "table" and rawget(mt, "__isnull")
  return f and f(o) or false
end
-- The exported name of a bound object's type.
function util.typename(o)
  local mt = getmetatable(o)
  return type(mt) == "table" and rawget(mt, "__name") or nil
end
return util
)";

// With kVersion 1 the chunk opens with "local util = {}" and "util.version = 1"; the body begins
// with a newline, so its code starts on the line after.
std::string UtilSource() { return "local util = {}\nutil.version = " + std::to_string(LuaEnv::kVersion) + kUtilBody; }

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  Log::Error(std::string("unprotected Lua error: ") + (message ? message : "?"));
  return 0;  // Lua aborts
}

// (path) -> value at the dotted path, honouring metamethods; nil when a part is missing.
int PathGet(lua_State* L) {
  size_t n = 0;
  const char* path = lua_tolstring(L, 1, &n);
  detail::PushGlobalPath(L, std::string_view(path, n), detail::PathWalk::Read);
  return 1;
}

// (path, value) -> whether it was set; tables are made on the way.
int PathSet(lua_State* L) {
  size_t n = 0;
  const char* path = lua_tolstring(L, 1, &n);
  const std::string_view whole(path, n);
  detail::PushGlobalPath(L, whole, detail::PathWalk::Make, true);
  // Catches both the nil of a blocked walk and a parent that is no table: for "blocked.inner" with
  // blocked = 5 the parent is 5 and the result is false.
  if (!lua_istable(L, -1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // Without a dot the whole path is the key and the parent is the globals table; "a.b.c" gives the
  // key "c".
  const size_t dot = whole.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? whole : whole.substr(dot + 1);
  lua_pushlstring(L, last.data(), last.size());
  lua_pushvalue(L, 2);
  lua_settable(L, -3);
  lua_pushboolean(L, 1);
  return 1;
}

// Keeps the error text outside the C++ frames, because lua_error may leave Searcher by a longjmp
// that skips destructors. SearchScript has returned, and destroyed its locals, before the error is
// raised.
thread_local std::string searchError;

// The C++ half of the searcher: pushes its results and returns their count,
// or -1 with searchError set.
int SearchScript(lua_State* L) noexcept {
  try {
    LuaEnv* env = LuaEnv::From(L);
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    std::string requested(s ? s : "", s ? n : 0);
    // LoadScript may rename its argument, so the name the script asked for is kept apart for the
    // error texts.
    std::string name = requested;
    // Finalisers run while the environment closes, when its loaders are gone.
    int status = env ? env->LoadScript(name, L) : -1;
    if (status == LUA_OK) {
      // require passes this second result on to the chunk, so select(2, ...) inside a module is
      // the name its loader gave.
      lua_pushlstring(L, name.data(), name.size());
      return 2;
    }
    // A string result tells require that this searcher found nothing; require adds the text to its
    // own "not found" error.
    if (status == -1) {
      std::string text = "\n\tno script '" + requested + "' in the environment's loaders";
      lua_pushlstring(L, text.data(), text.size());
      return 1;
    }
    searchError = "error loading module '" + requested + "':\n\t" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    return -1;
  } catch (const std::exception& e) {
    searchError = e.what();
    return -1;
  } catch (...) {
    searchError = "unknown C++ exception in a script loader";
    return -1;
  }
}

int Searcher(lua_State* L) {
  int n = SearchScript(L);
  if (n >= 0) return n;
  lua_pushlstring(L, searchError.data(), searchError.size());
  return lua_error(L);
}

}  // namespace

LuaEnv::LuaEnv() {
  ExportEngineTypes();
  detail::RunExports();
  core_ = std::make_shared<detail::EnvCore>();
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
  *static_cast<detail::EnvCore**>(lua_getextraspace(L_)) = core_.get();
  // Lua copies the main thread's extra space into each new coroutine, so the pointer stored above
  // can be reached from those too.
  core_->L = L_;
  core_->env = this;
  core_->mainThread = std::this_thread::get_id();
  lua_atpanic(L_, &Panic);
  luaL_openlibs(L_);
  InstallSearcher();
  ApplyExports();
}

LuaEnv::~LuaEnv() {
  detail::CloseEventRegistrations(core_.get());
  // Drain passes core_->L to Lua, so the queue has to be emptied before L is cleared below.
  Tick();
  {
    // From here Release discards slot numbers instead of queueing them, and From returns null.
    // Slots still queued go with the state itself.
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->L = nullptr;
    core_->env = nullptr;
    core_->pending.clear();
  }
  // Closing runs finalisers, and these may drop LuaRefs whose Release takes the mutex, so the lock
  // must be released first.
  lua_close(L_);
}

LuaEnv* LuaEnv::From(lua_State* L) { return detail::EnvCore::Of(L)->env; }

void LuaEnv::InstallSearcher() {
  detail::StackGuard guard(L_);
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "searchers");
  // Keep package.preload; scripts come from our loaders, never from the file
  // system or native libraries.
  lua_createtable(L_, 2, 0);
  // Entry 1 of the stock list is the preload searcher. It stays first, so a preloaded module wins
  // over the loaders.
  lua_rawgeti(L_, -2, 1);
  lua_rawseti(L_, -2, 1);
  lua_pushcfunction(L_, &Searcher);
  lua_rawseti(L_, -2, 2);
  lua_setfield(L_, -3, "searchers");
}

std::vector<LuaValue> LuaEnv::DoString(std::string_view code, const std::string& chunkName) {
  detail::StackGuard guard(L_);
  lua_pushcfunction(L_, &detail::MessageHandler);
  int handler = lua_gettop(L_);
  // Mode "t" accepts source text only, so a precompiled chunk is a load error. Nothing has run at
  // this point, hence no traceback.
  if (luaL_loadbufferx(L_, code.data(), code.size(), chunkName.c_str(), "t") != LUA_OK) {
    const char* message = lua_tostring(L_, -1);
    throw LuaError(message ? message : "(error object is not a string)");
  }
  // LUA_MULTRET leaves however many results the chunk returned, starting in the slot after the
  // handler.
  detail::ProtectedCall(L_, 0, LUA_MULTRET, handler);
  return detail::Results<std::vector<LuaValue>>::Read(L_, handler + 1);
}

LuaTable LuaEnv::Globals() const {
  detail::StackGuard guard(L_);
  // Reads the registry slot rather than the name _G, which a script can reassign.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  return LuaTable(LuaRef(L_, -1));
}

LuaTable LuaEnv::NewTable() const {
  detail::StackGuard guard(L_);
  lua_newtable(L_);
  return LuaTable(LuaRef(L_, -1));
}

LuaValue LuaEnv::GetPath(std::string_view path) const {
  detail::StackGuard guard(L_);
  lua_pushcfunction(L_, &detail::MessageHandler);
  int handler = lua_gettop(L_);
  lua_pushcfunction(L_, &PathGet);
  lua_pushlstring(L_, path.data(), path.size());
  detail::ProtectedCall(L_, 1, 1, handler);
  return LuaValue::FromStack(L_, -1);
}

bool LuaEnv::SetPath(std::string_view path, const LuaValue& value) {
  detail::StackGuard guard(L_);
  value.Push(L_);
  return SetPathFromTop(path);
}

bool LuaEnv::SetPathFromTop(std::string_view path) {
  // Expects the value on top of the stack. The handler and the result are left there for the
  // caller's StackGuard to remove.
  int value = lua_gettop(L_);
  lua_pushcfunction(L_, &detail::MessageHandler);
  int handler = lua_gettop(L_);
  lua_pushcfunction(L_, &PathSet);
  lua_pushlstring(L_, path.data(), path.size());
  lua_pushvalue(L_, value);
  try {
    detail::ProtectedCall(L_, 2, 1, handler);
  } catch (const LuaError& e) {
    // A metamethod that raises is logged and reported as false, the same answer a blocked path
    // gives.
    Log::Warning("setting the Lua value " + std::string(path) + " failed: " + e.what());
    return false;
  }
  return lua_toboolean(L_, -1) != 0;
}

LuaFunction LuaEnv::GetFunction(std::string_view path) const {
  LuaValue v = GetPath(path);
  return v.Type() == LuaType::Function ? v.AsFunction() : LuaFunction();
}

std::string LuaEnv::TraceBack(int level, std::string_view message) const {
  detail::StackGuard guard(L_);
  // luaL_traceback needs a zero-terminated string, which a string_view does not promise.
  std::string text(message);
  luaL_traceback(L_, L_, text.c_str(), level);
  size_t n = 0;
  const char* s = lua_tolstring(L_, -1, &n);
  return std::string(s, n);
}

std::string LuaEnv::Version() { return std::to_string(kVersion); }

void LuaEnv::AddLoader(Loader loader) { loaders_.push_back(std::move(loader)); }

int LuaEnv::LoadScript(std::string& name, lua_State* L) {
  if (!L) L = L_;
  auto load = [&](const std::string& chunkName, const std::string& bytes) {
    // The "@" makes Lua treat the name as a file name, so messages begin "scripts/b.lua:1:" and
    // not "[string ...]".
    std::string label = "@" + chunkName;
    return luaL_loadbufferx(L, bytes.data(), bytes.size(), label.c_str(), "t");
  };
  for (const auto& loader : loaders_) {
    // Each loader gets its own copy, so a rename by one that then finds nothing reaches neither
    // the next loader nor the caller.
    std::string candidate = name;
    if (auto bytes = loader(candidate)) {
      name = candidate;
      return load(name, *bytes);
    }
  }
  if (name == kUtilModule) return load(name, UtilSource());
  return -1;
}

size_t LuaEnv::Tick() { return core_->Drain(); }

size_t LuaEnv::PendingReleases() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  return core_->pending.size();
}

void LuaEnv::ApplyExports() {
  std::vector<TypeInfo*> types = detail::ExportedTypes();
  // appliedTypes_ marks how much of the list is done, which relies on new types being added at its
  // end: with 5 done and 7 exported, this builds indexes 5 and 6. A type whose name is taken is
  // logged but still counted, so it is not retried.
  for (size_t i = appliedTypes_; i < types.size(); ++i) {
    if (!detail::BuildTypeTable(L_, types[i])) {
      Log::Error("the Lua name " + types[i]->name + " is taken by a value that is not a table");
    }
  }
  appliedTypes_ = types.size();
}

}  // namespace engine::lua
