#include "chat/ChatImplement.h"

#include <cstdlib>
#include <mutex>

#include "chat/ChatMsgMgr.h"
#include "chat/ConnectionMgr.h"
#include "chat/GlobalValues.h"
#include "chat/Logger.h"
#include "chat/ThreadMgr.h"
#include "engine/text/Format.h"

namespace KXW::Chat {
namespace {

struct State {
  std::mutex clientLock;  // the client is read by timer and network threads
  std::shared_ptr<XmppClient> xmppClient;
  std::map<std::string, std::pair<CallbackName, StanzaCallback>> stanzaCallbacks;
  std::string savePath;
  bool exitHookAdded = false;
};

State& S() {
  static auto* s = new State();  // timer threads may reach it while the process exits
  return *s;
}

std::vector<std::string> SplitAll(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

void ResetClient(std::shared_ptr<XmppClient> client) {
  std::shared_ptr<XmppClient> old;
  {
    std::lock_guard lock(S().clientLock);
    old = std::move(S().xmppClient);
    S().xmppClient = std::move(client);
  }
  if (old) {
    // The earlier client's elements stop here; it closes its stream on its own thread.
    old->SetObserver(nullptr);
    old->Disconnect(2000);
  }
}

std::string ErrorText(const gloox::Tag& stanza) {
  const gloox::Tag* error = stanza.findChild("error");
  if (!error) return {};
  if (const gloox::Tag* text = error->findChild("text")) return text->cdata();
  for (const gloox::Tag* child : error->children()) {
    if (child->name() != "text") return child->name();
  }
  return {};
}

}  // namespace

void ChatImplement::SetChatClientHandler(std::shared_ptr<IChatClientHandler> handler, bool enableChatInternalLog) {
  Logger::SetInternalLogEnable(enableChatInternalLog);
  Logger::Assert(handler != nullptr, "事件回调处理器不能为空!");
  GlobalValues::chatClientHandler.store(std::move(handler));
}

void ChatImplement::Init(std::shared_ptr<IChatClientHandler> handler, const std::string& savePath,
                         bool enableChatInternalLog, bool autoReconnect) {
  SetChatClientHandler(std::move(handler), enableChatInternalLog);
  S().stanzaCallbacks.clear();
  ConnectionMgr::Instance().Init(autoReconnect);
  S().savePath = savePath;
  if (!S().exitHookAdded) {
    S().exitHookAdded = true;
    std::atexit([] { Disconnect(); });
  }
  Utils::ThreadMgr::Init();
}

const std::string& ChatImplement::SavePath() { return S().savePath; }

void ChatImplement::Login(const Text& userID, const Text& password, const Text& serverUrl, int32_t serverPort) {
  if (!userID) {
    Logger::LogError("参数不能为空! userID");
    return;
  }
  if (!password) {
    Logger::LogError("参数不能为空! password");
    return;
  }
  if (!serverUrl) {
    Logger::LogError("参数不能为空! serverUrl");
    return;
  }
  auto parts = SplitAll(*userID, '@');
  if (parts.size() != 2) {
    Logger::LogError("userID格式错误! userID必须为'username@domain'格式");
    return;
  }
  XmppConfig config{*userID, parts[0], parts[1], *password, *serverUrl, serverPort};
  auto client = std::make_shared<XmppClient>(std::move(config));
  client->SetObserver([](const gloox::Tag& element) {
    ChatMsgMgr::AddMsg(std::shared_ptr<const gloox::Tag>(element.clone()));
  });
  ResetClient(client);
  Connect();
}

void ChatImplement::Connect() {
  auto client = Client();
  if (!client) return;
  std::weak_ptr<XmppClient> weak = client;
  client->Connect([weak](bool success, const std::string& error) {
    auto current = Client();
    if (!current || current != weak.lock()) return;  // a later login replaced this client
    if (success) {
      OnLoginSuccess();
    } else {
      Logger::LogError("fail to connect to chat server! error msg : " + error);
      OnLoginFail();
    }
  });
}

void ChatImplement::OnLoginSuccess() {
  ConnectionMgr::Instance().OnLoginSuccess();
  Logger::LogError("ConnectionMgr.Instance.OnLoginSuccess end ");
  Utils::ThreadMgr::RunInMainThread([] {
    GlobalValues::Raise([](IChatClientHandler& h) { h.OnLogin(true, ""); });
    Logger::LogError("ConnectionMgr.Instance.OnLogin autoReconnect ");
  });
}

void ChatImplement::OnLoginFail() {
  ConnectionMgr::Instance().OnLoginFail();
  Utils::ThreadMgr::RunInMainThread(
      [] { GlobalValues::Raise([](IChatClientHandler& h) { h.OnLogin(false, LoginFailedText); }); });
}

void ChatImplement::Update() {
  Utils::ThreadMgr::FixedUpdate();
  ChatMsgMgr::FixedUpdate();
}

void ChatImplement::OnReceiveStanza(const gloox::Tag& element) {
  if (element.name() == "presence") {
    CheckIfNeedResendPresence(element);
  } else if (element.name() == "message") {
    // the message receive path
  }
  InvokeStanzaCallbacks(element);
}

void ChatImplement::CheckIfNeedResendPresence(const gloox::Tag& presence) {
  const std::string id = presence.findAttribute("id");
  if (!id.empty() && S().stanzaCallbacks.count(id)) return;
  if (presence.findAttribute("type") != "unavailable") return;
  const std::string from = presence.findAttribute("from");
  if (from.empty()) return;
  auto client = Client();
  if (!client) return;
  if (GetBareID(from) == client->Config().bareJid) {
    client->Send(XmppClient::FreeForChatPresence());
    return;
  }
}

void ChatImplement::RegisterStanzaCallback(const std::string& id, CallbackName name, StanzaCallback callback) {
  S().stanzaCallbacks[id] = {name, std::move(callback)};
}

size_t ChatImplement::PendingCallbackCount() { return S().stanzaCallbacks.size(); }

void ChatImplement::InvokeStanzaCallbacks(const gloox::Tag& element) {
  const std::string& kind = element.name();
  if (kind != "presence" && kind != "message" && kind != "iq") return;
  const std::string id = element.findAttribute("id");
  if (id.empty()) return;
  auto it = S().stanzaCallbacks.find(id);
  if (it == S().stanzaCallbacks.end()) return;
  auto [name, callback] = std::move(it->second);
  S().stanzaCallbacks.erase(it);
  std::vector<StanzaValue> values;
  bool run = true;
  switch (name) {
    case CallbackName::OnEnterMucRoom:
      if (kind != "presence") {
        run = false;
        break;
      }
      values.emplace_back(GetBareID(element.findAttribute("from")));
      if (element.findAttribute("type") == "error") {
        values.emplace_back(false);
        if (element.findChild("error")) {
          values.emplace_back(ErrorText(element));
        } else {
          values.emplace_back(std::monostate{});
        }
      } else {
        values.emplace_back(true);
        values.emplace_back(std::string());
      }
      break;
    case CallbackName::OnLeaveMucRoom:
      if (kind != "presence") {
        run = false;
        break;
      }
      values.emplace_back(GetBareID(element.findAttribute("from")));
      values.emplace_back(true);
      break;
    case CallbackName::OnGetHistoryMessage:
    case CallbackName::OnGetMucRoomMember:
      values.emplace_back(kind == "iq" ? StanzaValue(&element) : StanzaValue(std::monostate{}));
      break;
    case CallbackName::OnChangeMucRoomTitle:
      values.emplace_back(kind == "message" ? StanzaValue(&element) : StanzaValue(std::monostate{}));
      break;
    default:
      run = false;
  }
  if (run && callback) callback(values);
}

void ChatImplement::Disconnect() {
  auto client = Client();
  if (!client) return;
  try {
    client->Disconnect(2000);
  } catch (const std::exception& e) {
    Logger::LogError(engine::text::Format("Disconnect failed! {0}", {e.what()}));
  }
}

void ChatImplement::DiscoverInfomation(const Text& entityID, const std::string& node, int /*timeout*/) {
  auto client = Client();
  if (!client) return;
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  if (entityID) iq->addAttribute("to", *entityID);
  iq->addAttribute("id", NewStanzaID());
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", "http://jabber.org/protocol/disco#info");
  if (!node.empty()) query->addAttribute("node", node);
  client->SendIq(std::move(iq), [](const gloox::Tag&) {});
}

void ChatImplement::DiscoverItem(const Text& entityID, const std::string& node, int /*timeout*/) {
  auto client = Client();
  if (!client) return;
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  iq->addAttribute("to", entityID ? *entityID : client->Config().domain);
  iq->addAttribute("id", NewStanzaID());
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", "http://jabber.org/protocol/disco#items");
  if (!node.empty()) query->addAttribute("node", node);
  client->SendIq(std::move(iq), [](const gloox::Tag&) {});
}

int ChatImplement::ToInternalMsgBodyType(MsgBodyType type) {
  const int value = static_cast<int>(type);
  return value >= 0 && value <= 3 ? value : -1;
}

std::string ChatImplement::GetBareID(const std::string& jid) {
  const size_t slash = jid.find('/');
  return slash == std::string::npos ? jid : jid.substr(0, slash);
}

std::shared_ptr<XmppClient> ChatImplement::Client() {
  std::lock_guard lock(S().clientLock);
  return S().xmppClient;
}

void ChatImplement::ResetForTests() {
  ResetClient(nullptr);
  S().stanzaCallbacks.clear();
  GlobalValues::chatClientHandler.store(nullptr);
  ChatMsgMgr::ClearForTests();
}

}  // namespace KXW::Chat
