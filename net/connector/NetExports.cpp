
/*
 * Binds the connector layer to Lua. A file-scope exports object is handed the function that
 * declares the script classes, and small lambdas convert between Lua strings and byte vectors at
 * the border. Connectors and message listeners that scripts register on are noted in one shared
 * record. When the host's environment closes, that record is walked to take the script callbacks
 * out again, so native objects are not left calling into a closed environment.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/script/LuaHost.h"
#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "net/connector/NetConnector.h"
#include "net/connector/NetHttp.h"
#include "net/connector/NetMgr.h"
#include "net/connector/NetMsgMgr.h"
#include "net/connector/NetUtils.h"

namespace KXW {
namespace {

// Scripts hold bytes as strings.
Net::Bytes ToBytes(const std::string& s) { return Net::Bytes(s.begin(), s.end()); }
std::string ToText(const Net::Bytes& b) { return std::string(b.begin(), b.end()); }

using ScriptListener = std::function<void(std::shared_ptr<NetMsgData>)>;
using ScriptError = std::function<void(std::string)>;

// An empty script function has to become a null callback. Wrapped as it is, it would give a
// non-empty callback that passes the null test in NetHttp and then throws when called.
NetHttp::ErrorCallback ToErrorCallback(ScriptError cb) {
  if (!cb) return nullptr;
  return [cb = std::move(cb)](const std::string& e) { cb(e); };
}

// What scripts of the host's environment registered, so it goes with the
// environment: a closed environment's functions can only fail.
struct ScriptRegistrations {
  // Weak, so that noting a connector here does not keep it alive after its owners have dropped it.
  std::vector<std::weak_ptr<NetConnector>> connectors;
  // A name can stand here twice, or after a script has removed its listener; removing it again
  // finds nothing and does no harm.
  std::vector<std::string> msgListeners;
};

// A function-local static is built on first use, so it does not depend on the order in which files
// initialise their globals.
ScriptRegistrations& FromScripts() {
  static ScriptRegistrations r;
  return r;
}

// Notes a connector once, however many handlers scripts register on it. Expired entries are swept
// on the way, which keeps the list from growing as connectors come and go.
void TrackConnector(NetConnector& c) {
  auto& list = FromScripts().connectors;
  std::erase_if(list, [](const auto& w) { return w.expired(); });
  for (const auto& w : list)
    if (w.lock().get() == &c) return;
  // The connector must already be owned by a shared_ptr: otherwise weak_from_this gives an empty
  // pointer, and the clean-up would pass this connector by.
  list.push_back(c.weak_from_this());
}

// Connector handlers are taken out by the core of the environment they belong to, message
// listeners by name. Clearing both lists at the end lets the next environment start with an empty
// record.
void ForgetScriptRegistrations() {
  auto& r = FromScripts();
  engine::lua::LuaEnv* env = LuaHost::Env();
  // Without an environment there is no core to match handlers against, so only the named listeners
  // are removed.
  if (env) {
    const void* core = engine::lua::detail::EnvCore::Of(env->State());
    for (const auto& w : r.connectors)
      if (auto c = w.lock()) c->RemoveListenersOf(core);
  }
  for (const auto& name : r.msgListeners) NetMsgMgr::RemoveListener(name);
  r.connectors.clear();
  r.msgListeners.clear();
}

using ConnectResultHandler = engine::lua::Handler<void(bool)>;
using DisconnectedHandler = engine::lua::Handler<void(int)>;

void ExportNetConnector() {
  // Hooked to the closing event because the clean-up still reads the environment's state to find
  // its core.
  LuaHost::EnvClosing().Add(&ForgetScriptRegistrations);

  engine::lua::Class<NetMsgData>("KXW.NetMsgData")
      .Constant("BuffLengthSize", NetMsgData::BuffLengthSize)
      .Constant("MsgIDSize", NetMsgData::MsgIDSize)
      .Constant("HeadSize", NetMsgData::HeadSize)
      .Property("MsgID", [](const NetMsgData& d) { return d.MsgID; })
      .Property("Buff", [](const NetMsgData& d) { return ToText(d.Buff); })
      .Method("ToString", [](const NetMsgData& d) { return d.ToString(); })
      .Static("MakeByte",
              [](uint32_t msgID, const std::string& raw) { return ToText(NetMsgData::MakeByte(msgID, ToBytes(raw))); })
      .Static("FromByte", [](const std::string& bytes) {
        // Made as a shared record, the same form that listeners receive, so a script can pass it
        // straight to AddMsg. Input shorter than an id throws and reaches the script as an error.
        return std::make_shared<NetMsgData>(NetMsgData::FromByte(ToBytes(bytes)));
      });

  // AddMsg here queues a copy of the script's record, since the queue takes its message by value,
  // and it ignores a null one.
  engine::lua::Class<NetMsgMgr>("KXW.NetMsgMgr")
      .Static("Init", &NetMsgMgr::Init)
      .Static("AddMsg", [](std::shared_ptr<NetMsgData> d) { if (d) NetMsgMgr::AddMsg(*d); })
      .Static("FixedUpdate", &NetMsgMgr::FixedUpdate)
      .Static("AddListener",
              [](const std::string& name, ScriptListener fn) {
                // The parameter type selects the shared overload of AddListener, so scripts get
                // the queued record itself and not a copy for each listener. The test of fn makes
                // an empty function a listener that does nothing, where calling it would throw on
                // each message.
                NetMsgMgr::AddListener(name, [fn = std::move(fn)](const std::shared_ptr<NetMsgData>& d) {
                  if (fn) fn(d);
                });
                FromScripts().msgListeners.push_back(name);
              })
      .Static("RemoveListener", &NetMsgMgr::RemoveListener)
      .StaticProperty(
          "DebugMsg", [] { return NetMsgMgr::DebugMsg.load(); }, [](bool v) { NetMsgMgr::DebugMsg = v; });

  engine::lua::Class<NetConnector>("KXW.NetConnector")
      .Static("Create", &NetConnector::Create)
      .Property("Name", [](const NetConnector& c) { return c.Name; })
      .Property("IsConnected", &NetConnector::IsConnected)
      .Property("IsConnecting", [](const NetConnector& c) { return c.IsConnecting.load(); })
      .Method("ConnectToServer", &NetConnector::ConnectToServer)
      .Method("DisconnectFromServer", &NetConnector::DisconnectFromServer)
      .Method("SendToServer", [](NetConnector& c, const std::string& data) { return c.SendToServer(ToBytes(data)); })
      .Method("SendToServerRaw", [](NetConnector& c, uint32_t msgNo, const std::string& data) {
        return c.SendToServerRaw(msgNo, ToBytes(data));
      })
      .Method("SendToServerRaw", [](NetConnector& c, uint32_t msgNo) { return c.SendToServerRaw(msgNo); })
      .Method("RegisterConnectResult",
              [](NetConnector& c, ConnectResultHandler fun) {
                // An empty handler is dropped before the connector is tracked, so it leaves no
                // trace in either place.
                if (!fun) return;
                TrackConnector(c);
                // The key goes along with the function because two std::function objects cannot be
                // compared; a later unregister or clean-up needs something else to match on.
                c.RegisterConnectResult(std::move(fun.fn), fun.key);
              })
      .Method("RegisterDisconnected",
              [](NetConnector& c, DisconnectedHandler fun) {
                if (!fun) return;
                TrackConnector(c);
                c.RegisterDisconnected(std::move(fun.fn), fun.key);
              })
      .Method("UnregisterDisconnected", [](NetConnector& c, DisconnectedHandler fun) {
        // Only the key is used here; the function that came with it is discarded.
        if (fun) c.UnregisterDisconnected(fun.key);
      });

  engine::lua::Class<NetMgr>("KXW.NetMgr")
      .Static("Init", &NetMgr::Init)
      .Static("FixedUpdate", &NetMgr::FixedUpdate)
      .Static("CreateConnector", &NetMgr::CreateConnector)
      .Static("DestroyConnector", &NetMgr::DestroyConnector)
      .Static("DestroyConnectorAll", &NetMgr::DestroyConnectorAll)
      .Static("GetConnector", &NetMgr::GetConnector);

  // The two Post forms differ in argument count and in the second argument: a table of form
  // fields, or a text followed by a table of headers.
  engine::lua::Class<NetHttp>("KXW.NetHttp")
      .Static("Post",
              [](const std::string& url, const NetHttp::Fields& fields, ScriptError cb) {
                NetHttp::Post(url, fields, ToErrorCallback(std::move(cb)));
              })
      .Static("Post",
              [](const std::string& url, const std::string& json, const NetHttp::Fields& headers, ScriptError cb) {
                NetHttp::Post(url, json, headers, ToErrorCallback(std::move(cb)));
              })
      .StaticProperty(
          "Timeout", [] { return NetHttp::Timeout.load(); }, [](double v) { NetHttp::Timeout = v; });

  engine::lua::Class<NetUtils>("KXW.NetUtils")
      .Static("ByteArray2String",
              [](std::optional<std::string> data, int toBase) {
                // nil and the empty string stay apart: nil is passed on as a null pointer and
                // gives an empty text, while an empty string is a real array of no bytes and gives
                // "[]".
                if (!data) return NetUtils::ByteArray2String(nullptr, toBase);
                const Net::Bytes b = ToBytes(*data);
                return NetUtils::ByteArray2String(&b, toBase);
              })
      .Static("String2ByteArray",
              [](const std::string& str, int fromBase) { return ToText(NetUtils::String2ByteArray(str, fromBase)); })
      .Static("ParseIpAddressV6",
              [](const std::string& address) -> std::optional<std::string> {
                auto a = NetUtils::ParseIpAddressV6(address);
                // An address that does not parse is handed back as an empty optional, so scripts
                // can test for it without catching an error.
                if (!a) return std::nullopt;
                return a->to_string();
              })
      .Static("GetMacAddress", &NetUtils::GetMacAddress)
      .Static("GetIPAddress", &NetUtils::GetIPAddress)
      .Static("GetMd5", &NetUtils::GetMd5);
}
const engine::lua::Exports kNetExports(&ExportNetConnector);
}  // namespace

}  // namespace KXW
