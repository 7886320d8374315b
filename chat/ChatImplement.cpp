/*
 * Runs an XMPP chat: login, sending, rooms, archive queries and a session list kept on disk. The
 * client's observer queues copies of incoming elements in ChatMsgMgr; Update, on the main thread,
 * merges the replayed session file, drops stale requests and then pumps the queues.
 * OnReceiveStanza sorts an element by kind and afterwards runs the callback registered under its
 * id. Session changes go into the table in memory first, then as records to one ordered writer on
 * the thread pool. Init comes before Login, and sending, room and history calls do nothing until a
 * login.
 */
#include "chat/ChatImplement.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "chat/ChatMsgMgr.h"
#include "chat/MamExtensions.h"
#include "chat/ConnectionMgr.h"
#include "chat/GlobalValues.h"
#include "chat/Logger.h"
#include "chat/ThreadMgr.h"
#include "engine/io/File.h"
#include "engine/runtime/Clock.h"
#include "engine/text/DateTime.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/text/Format.h"
#include "engine/threads/ThreadPool.h"

namespace KXW::Chat {
namespace {

// The session list file's writes, in the order they were made: each change is
// one pool task under the writer lock, and each task performs the oldest
// pending write, so records never interleave and a rewrite never drops a
// record made before it.
class SessionFileWriter {
 public:
  using Write = std::function<void()>;
  // The write is queued before its task, so each task finds at least one write waiting. The task
  // captures this, so the writer has to outlive the pool's work; it does, as part of a state
  // object that is never deleted.
  void Post(Write write) {
    {
      std::lock_guard guard(pendingLock_);
      pending_.push_back(std::move(write));
    }
    engine::ThreadPool::Shared().QueueUserWorkItem([this] {
      // Taken before the oldest write is popped, and held while it runs. If the pop came first,
      // two tasks could take writes 1 and 2 and then run them in the wrong order.
      std::lock_guard writer(logWriteLock_);
      Write next;
      {
        std::lock_guard guard(pendingLock_);
        if (pending_.empty()) return;
        next = std::move(pending_.front());
        pending_.pop_front();
      }
      // Runs without pendingLock_, so a Post on the main thread does not wait for the disk.
      next();
    });
  }

 private:
  std::mutex logWriteLock_;
  std::mutex pendingLock_;
  std::deque<Write> pending_;
};

// A replay made on a pool task, waiting for the main thread to merge it.
struct Replay {
  // The login the file was read for; MergeReplay compares it with the current number and drops a
  // replay that came too late.
  uint64_t login = 0;
  std::vector<std::pair<std::string, std::shared_ptr<SessionInfo>>> sessions;
};

// The one shared state behind the static functions. clientLock guards xmppClient and replayLock
// guards replayed; the other fields have no lock, so they belong to the main thread, and pool
// tasks get copies of what they need.
struct ChatImplementState {
  std::mutex clientLock;  // the client is read by timer and network threads
  std::shared_ptr<XmppClient> xmppClient;
  struct Pending {
    CallbackName name;
    StanzaCallback callback;
    // Monotonic time, so a change of the system clock neither expires a request nor keeps it
    // alive.
    int64_t registeredNs;
    std::string queryID;  // of a history query: what it collected goes with it
    std::string archive;  // the address the history query went to; empty: the user's own archive
  };
  // Keyed by the id of the request stanza, which the answer repeats.
  std::map<std::string, Pending> stanzaCallbacks;
  // Archive results by query id, gathered until the closing answer takes them or the query times
  // out.
  std::map<std::string, std::vector<ChatMessage>> allHistoryMessage;
  // Starts at -1 because NextQueryID counts up before use, so the first query is queryID0.
  int32_t queryIDCounter = -1;
  std::string savePath;
  bool exitHookAdded = false;
  std::map<std::string, std::string> roomTitles;
  std::map<std::string, Text> roomPasswords;

  // Main thread: the table of the current login.
  std::unique_ptr<ChatImplement::SessionTable> sessionList;
  std::string sessionFilePath;
  // Goes up by one with each InitSessionList and is not reset, so a number is not used twice in a
  // process.
  uint64_t login = 0;
  SessionFileWriter writer;
  std::mutex replayLock;
  std::optional<Replay> replayed;  // under replayLock
};

ChatImplementState& TheChatImplement() {
  static auto* s = new ChatImplementState();  // timer threads may reach it while the process exits
  return *s;
}

// Empty parts are kept, which makes the number of parts the number of separators plus one: "a@b"
// gives 2, "a" gives 1 and "a@@b" gives 3. Login relies on this to refuse a malformed user id.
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

// The pointers are exchanged under the lock, but the old client is closed after it is released, so
// threads calling Client() are not held up and already get the new one.
void ResetClient(std::shared_ptr<XmppClient> client) {
  std::shared_ptr<XmppClient> old;
  {
    std::lock_guard lock(TheChatImplement().clientLock);
    old = std::move(TheChatImplement().xmppClient);
    TheChatImplement().xmppClient = std::move(client);
  }
  if (old) {
    // The earlier client's elements stop here; it closes its stream on its own thread.
    old->SetObserver(nullptr);
    old->Disconnect(2000);
  }
}

// Bare addresses as servers compare them: the ASCII letters' case does not count.
bool SameAddress(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal takes its length from a alone. The unsigned
  // char parameters keep tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Prefers the readable text of the error; without one it falls back to the name of the first other
// child, so an error holding just not-authorized gives "not-authorized". Empty when there is no
// error element or nothing in it.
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

// May be called again: the pending callbacks are dropped and the handler and path replaced, while
// the exit hooks are added once per process. The hooks look up the client when they run, so they
// serve later logins as well.
void ChatImplement::Init(std::shared_ptr<IChatClientHandler> handler, const std::string& savePath,
                         bool enableChatInternalLog, bool autoReconnect) {
  SetChatClientHandler(std::move(handler), enableChatInternalLog);
  TheChatImplement().stanzaCallbacks.clear();
  ConnectionMgr::Instance().Init(autoReconnect);
  TheChatImplement().savePath = savePath;
  if (!TheChatImplement().exitHookAdded) {
    TheChatImplement().exitHookAdded = true;
    // The application's quit comes before the process's exit; exit covers a run that never quits.
    engine::Player::AddHook(engine::Player::Hook::Quit, [] { Disconnect(); });
    std::atexit([] { Disconnect(); });
  }
  Utils::ThreadMgr::Init();
}

const std::string& ChatImplement::SavePath() { return TheChatImplement().savePath; }

// The arguments are checked before anything is changed, so a refused login leaves the current one
// running. The user id has to split at '@' into exactly a name and a domain.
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
  // Answers to the earlier login's requests can no longer come.
  TheChatImplement().stanzaCallbacks.clear();
  TheChatImplement().allHistoryMessage.clear();
  // The session file is chosen by the name part alone, and a fresh table is in place before the
  // new client can deliver anything.
  InitSessionList(parts[0]);
  // Set before the client is published and connected, so no early element is missed. The element
  // belongs to the client, so a clone is queued for later handling.
  client->SetObserver([](const gloox::Tag& element) {
    ChatMsgMgr::AddMsg(std::shared_ptr<const gloox::Tag>(element.clone()));
  });
  ResetClient(client);
  Connect();
}

void ChatImplement::Connect() {
  auto client = Client();
  if (!client) return;
  // A weak pointer, because the client holds this callback; a shared one would let the client keep
  // itself alive.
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

// The connection manager learns of the login first; the handler is called later through the
// main-thread queue, because the connect callback may run on another thread.
void ChatImplement::OnLoginSuccess() {
  ConnectionMgr::Instance().OnLoginSuccess();
  Logger::LogError("ConnectionMgr.Instance.OnLoginSuccess end ");
  Utils::ThreadMgr::RunInMainThread([] {
    GlobalValues::Raise([](IChatClientHandler& h) { h.OnLogin(true, ""); });
    Logger::LogError("ConnectionMgr.Instance.OnLogin autoReconnect ");
  });
}

// Mirrors OnLoginSuccess: manager first, then the handler on the main thread, with a fixed text
// while the real cause goes to the log.
void ChatImplement::OnLoginFail() {
  ConnectionMgr::Instance().OnLoginFail();
  Utils::ThreadMgr::RunInMainThread(
      [] { GlobalValues::Raise([](IChatClientHandler& h) { h.OnLogin(false, LoginFailedText); }); });
}

namespace {

void MergeReplay();
void DropExpiredCallbacks();

}  // namespace

// The order matters. The replay is merged first, so that elements handled in the same call meet
// the complete session table. Stale requests go before the queues are pumped, so an answer that
// comes after the time limit finds no callback.
void ChatImplement::Update() {
  MergeReplay();
  DropExpiredCallbacks();
  Utils::ThreadMgr::FixedUpdate();
  ChatMsgMgr::FixedUpdate();
}

void ChatImplement::OnReceiveStanza(const gloox::Tag& element) {
  if (element.name() == "presence") {
    CheckIfNeedResendPresence(element);
  } else if (element.name() == "message") {
    OnReceiveMessage(element);
  }
  // Comes last, since running a callback removes its id, and CheckIfNeedResendPresence needs to
  // find that id. In the other order, the answer to our own LeaveMucRoom would look like an
  // unwanted departure and the room would be entered again.
  InvokeStanzaCallbacks(element);
}

void ChatImplement::CheckIfNeedResendPresence(const gloox::Tag& presence) {
  const std::string id = presence.findAttribute("id");
  // An unavailable presence that answers a pending request was asked for, so nothing has to be
  // restored.
  if (!id.empty() && TheChatImplement().stanzaCallbacks.count(id)) return;
  if (presence.findAttribute("type") != "unavailable") return;
  const std::string from = presence.findAttribute("from");
  if (from.empty()) return;
  auto client = Client();
  if (!client) return;
  const std::string bare = GetBareID(from);
  // The account itself is shown as unavailable, so its presence is sent again.
  if (bare == client->Config().bareJid) {
    client->Send(XmppClient::FreeForChatPresence());
    return;
  }
  // Only the user's own departure from a room is a reason to enter it again; the
  // password is the one the manual enter stored under the room's bare address.
  const size_t slash = from.find('/');
  // EnterMucRoom uses the username as the nickname, so for the user anna only room@host/anna
  // counts, not the departure of another occupant.
  const bool ownOccupant = slash != std::string::npos && from.substr(slash + 1) == client->Config().username;
  if (ownOccupant && TheChatImplement().sessionList && TheChatImplement().sessionList->ContainsKey(bare)) {
    auto stored = TheChatImplement().roomPasswords.find(bare);
    // A room without a stored password, or with a null one, is entered with an empty string.
    const Text password = stored != TheChatImplement().roomPasswords.end() && stored->second ? stored->second : Text(std::string());
    EnterMucRoom(from, password, true);
  }
}

// The two empty fields are the query id and the archive, which RegisterHistoryQuery fills in
// afterwards. An id that is already registered is overwritten.
void ChatImplement::RegisterStanzaCallback(const std::string& id, CallbackName name, StanzaCallback callback) {
  TheChatImplement().stanzaCallbacks[id] = {name, std::move(callback), engine::Clock::MonotonicNs(), {}, {}};
}

namespace {

// Requests whose answer never came, and what they collected, go after the time-out.
void DropExpiredCallbacks() {
  // Milliseconds to nanoseconds: 30000 ms would become 30,000,000,000. The limit is read once, so
  // one pass uses the same value throughout.
  const int64_t limit = ChatImplement::StanzaCallbackTimeoutMs.load() * 1'000'000;
  const int64_t now = engine::Clock::MonotonicNs();
  for (auto it = TheChatImplement().stanzaCallbacks.begin(); it != TheChatImplement().stanzaCallbacks.end();) {
    if (now - it->second.registeredNs > limit) {
      // The half-collected results go with the query, or they would stay in the map with nobody to
      // fetch them. The callback itself is dropped without being run.
      if (!it->second.queryID.empty()) TheChatImplement().allHistoryMessage.erase(it->second.queryID);
      it = TheChatImplement().stanzaCallbacks.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

size_t ChatImplement::PendingCallbackCount() { return TheChatImplement().stanzaCallbacks.size(); }

// Finds the request an element answers by its id, turns the element into the values that kind of
// request expects, and runs the callback. Other elements, and ids that are not registered, pass
// without effect.
void ChatImplement::InvokeStanzaCallbacks(const gloox::Tag& element) {
  const std::string& kind = element.name();
  if (kind != "presence" && kind != "message" && kind != "iq") return;
  const std::string id = element.findAttribute("id");
  if (id.empty()) return;
  auto it = TheChatImplement().stanzaCallbacks.find(id);
  if (it == TheChatImplement().stanzaCallbacks.end()) return;
  const CallbackName name = it->second.name;
  // The callback is moved out and its entry erased before it runs. So it runs at most once, and it
  // may register new requests without upsetting an iterator in use here.
  StanzaCallback callback = std::move(it->second.callback);
  TheChatImplement().stanzaCallbacks.erase(it);
  std::vector<StanzaValue> values;
  bool run = true;
  switch (name) {
    // The callback gets the room, whether it worked, and an error text. A plain presence from
    // room@host/anna gives "room@host", true and an empty string; an error presence without an
    // error element gives no text at all. An answer of another kind uses up the request without
    // running the callback.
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
      // The pointer is good only during the call, so a callback must copy what it wants to keep.
      // An answer that is not an iq is passed on as an empty value.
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

// Reached from both the quit hook and atexit, so one run can come through twice. Exceptions are
// caught here, because one leaving an atexit function would end the process.
void ChatImplement::Disconnect() {
  auto client = Client();
  if (!client) return;
  // At exit the network thread must be gone before the libraries' statics are.
  try {
    client->Shutdown(2000);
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
  // The parent given to the constructor takes the new tag as its child and deletes it with itself,
  // so the raw pointer needs no delete.
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", "http://jabber.org/protocol/disco#info");
  if (!node.empty()) query->addAttribute("node", node);
  client->SendIq(std::move(iq), [](const gloox::Tag&) {});
}

void ChatImplement::DiscoverItem(const Text& entityID, const std::string& node, int /*timeout*/) {
  auto client = Client();
  if (!client) return;
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  // Without an entity the user's own domain is asked, whereas DiscoverInfomation then leaves the
  // receiver out.
  iq->addAttribute("to", entityID ? *entityID : client->Config().domain);
  iq->addAttribute("id", NewStanzaID());
  auto* query = new gloox::Tag(iq.get(), "query", "xmlns", "http://jabber.org/protocol/disco#items");
  if (!node.empty()) query->addAttribute("node", node);
  client->SendIq(std::move(iq), [](const gloox::Tag&) {});
}

// Values 0 to 3 pass through as numbers; anything else becomes -1.
int ChatImplement::ToInternalMsgBodyType(MsgBodyType type) {
  const int value = static_cast<int>(type);
  return value >= 0 && value <= 3 ? value : -1;
}

// Cuts at the first slash: "room@host/anna" becomes "room@host", and an address without a slash
// stays as it is.
std::string ChatImplement::GetBareID(const std::string& jid) {
  const size_t slash = jid.find('/');
  return slash == std::string::npos ? jid : jid.substr(0, slash);
}

// Returns a shared copy made under the lock, so a caller's client stays alive even if a login
// replaces it meanwhile. Null before the first login.
std::shared_ptr<XmppClient> ChatImplement::Client() {
  std::lock_guard lock(TheChatImplement().clientLock);
  return TheChatImplement().xmppClient;
}

// The client is shut down first, then the file work is flushed while the session table still
// exists, since MergeReplay writes from it. The exit-hook flag and the login number are kept: the
// hooks are still installed, and an old replay must not match a later login.
void ChatImplement::ResetForTests() {
  std::shared_ptr<XmppClient> old;
  {
    std::lock_guard lock(TheChatImplement().clientLock);
    old = std::move(TheChatImplement().xmppClient);
  }
  // A reset ends the client whole, so that its thread writes nothing after it.
  if (old) old->Shutdown(2000);
  FlushSessionFileForTests();
  TheChatImplement().stanzaCallbacks.clear();
  TheChatImplement().sessionList.reset();
  TheChatImplement().allHistoryMessage.clear();
  TheChatImplement().queryIDCounter = -1;
  TheChatImplement().sessionFilePath.clear();
  TheChatImplement().roomTitles.clear();
  TheChatImplement().roomPasswords.clear();
  {
    std::lock_guard guard(TheChatImplement().replayLock);
    TheChatImplement().replayed.reset();
  }
  GlobalValues::chatClientHandler.store(nullptr);
  ChatMsgMgr::ClearForTests();
}

// --- messages -------------------------------------------------------------

namespace {

std::string BareOf(const Text& jid) { return jid ? ChatImplement::GetBareID(*jid) : std::string(); }

// Keeps a missing attribute apart from an empty one, which findAttribute alone returns alike.
Text Attribute(const gloox::Tag& tag, const std::string& name) {
  if (!tag.hasAttribute(name)) return std::nullopt;
  return tag.findAttribute(name);
}

// The bare receiver of a message; a message without one is addressed to the
// account itself (a server delivers and archives a message to oneself so).
Text ReceiverOf(const gloox::Tag& message) {
  if (const Text to = Attribute(message, "to")) return ChatImplement::GetBareID(*to);
  if (auto client = ChatImplement::Client()) return client->Config().bareJid;
  return std::nullopt;
}

// A missing error element gives no text, while an error without details gives an empty one.
Text ErrorTextOrNone(const gloox::Tag& stanza) {
  if (!stanza.findChild("error")) return std::nullopt;
  return ErrorText(stanza);
}

}  // namespace

ChatMessage ChatImplement::CreateChatMessage(const Text& messageID, const Text& from, const Text& to,
                                             const std::shared_ptr<Payload>& payload, MsgType messageType,
                                             int64_t timeStamp, const Text& historyId) {
  ChatMessage m;
  // A null or empty id is replaced by a new one, so a message made here has an id to be matched
  // by.
  m.id = messageID && !messageID->empty() ? messageID : Text(XmppClient::NewId());
  m.from = from;
  m.to = to;
  m.payload = payload;
  m.messageType = messageType;
  m.timeStamp = timeStamp;
  m.historyId = historyId;
  return m;
}

// The id is made up front and returned in each case, so it does not prove that anything was sent;
// the outcome comes through OnSendMessageComplete or OnSendMessageFailed.
std::string ChatImplement::SendMessage(const Text& to, MsgType messageType,
                                       const std::shared_ptr<PayloadValueBase>& payloadValue, const Text& meta) {
  const std::string id = XmppClient::NewId();
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return id;  // before a login: nothing to send with
  if (!payloadValue) return id;
  auto payload = PayloadHelper::CreatePayload(payloadValue, meta);
  auto stanza = std::make_unique<gloox::Tag>("message");
  // Types other than PeerToPeer go out as groupchat.
  stanza->addAttribute("type", messageType == MsgType::PeerToPeer ? "chat" : "groupchat");
  if (to) stanza->addAttribute("to", *to);
  const std::string from = client->Config().username + "@" + client->Config().domain;
  stanza->addAttribute("from", from);
  stanza->addAttribute("id", id);
  new gloox::Tag(stanza.get(), "body", payload ? payload->ToJson() : "null");
  // The bare account address as sender lets UpdateSessionList see the message as our own and file
  // it under the receiver.
  ChatMessage message = CreateChatMessage(id, client->Config().bareJid, to, payload, messageType,
                                          engine::Clock::UtcTicks(), std::nullopt);
  // Done before the write has finished, so the conversation shows the message at once; a failed
  // write is reported but does not take it out of the list.
  UpdateSessionList(message);
  client->Send(std::move(stanza), [message](bool written) {
    // The completion reaches the game on the main thread; a write that failed is
    // reported, so the game does not show the message as sent.
    Utils::ThreadMgr::RunInMainThread([message, written] {
      if (written) {
        GlobalValues::Raise([&](IChatClientHandler& h) { h.OnSendMessageComplete(message); });
      } else {
        GlobalValues::Raise(
            [&](IChatClientHandler& h) { h.OnSendMessageFailed(message, "the message could not be written"); });
      }
    });
  });
  return id;
}

// A missing type means "normal" in XMPP, which is why the log names it so. It has no counterpart
// here and becomes Invalid, like an unknown type.
MsgType ChatImplement::ConvertMessageType(const std::string& xmppType) {
  if (xmppType == "error") return MsgType::Error;
  if (xmppType == "chat") return MsgType::PeerToPeer;
  if (xmppType == "groupchat") return MsgType::PeerToGroup;
  Logger::LogError("未定义此消息类型的转换类型!" + (xmppType.empty() ? std::string("normal") : xmppType));
  return MsgType::Invalid;
}

bool ChatImplement::IsHistoryMessage(const gloox::Tag& message) {
  // Only a direct child in the archive namespace counts, so a result element of another protocol
  // does not turn a live message into history.
  for (const gloox::Tag* child : message.children())
    if (child->name() == "result" && child->xmlns() == "urn:xmpp:mam:2") return true;
  return false;
}

void ChatImplement::OnUpdateRoomTitle(const std::string& roomID, const std::string& title) {
  TheChatImplement().roomTitles[roomID] = title;
}

const std::map<std::string, std::string>& ChatImplement::RoomTitles() { return TheChatImplement().roomTitles; }

// Returns true when the message has nothing to show and handling should end here. The side effects
// do not depend on that: a groupchat with a subject and no body stores the title, lists the room
// and returns true, while a subject beside a body stores the title and lets the message go on.
bool ChatImplement::CheckAndHandleCommandMessage(const gloox::Tag& message) {
  const bool hasBody = message.findChild("body") != nullptr;
  // A server's bounce carries no body of its own; it still reports the failed delivery.
  const bool bounce = message.findAttribute("type") == "error";
  const bool consumed = !hasBody && !bounce && !IsHistoryMessage(message);
  const std::string room = GetBareID(message.findAttribute("from"));
  if (const gloox::Tag* subject = message.findChild("subject"); subject && !subject->cdata().empty())
    OnUpdateRoomTitle(room, subject->cdata());
  // Puts the room into the session list if it is not there yet, before anybody has written in it.
  if (!hasBody && message.findAttribute("type") == "groupchat") UpdateSessionList(Text(room));
  return consumed;
}

// Reads a live message and tells the handler. valid becomes true only when the body held a
// readable payload; a bounce without a body leaves it false and is still reported as a failed
// send.
ChatMessage ChatImplement::OnReceiveNewMessage(const gloox::Tag& message, bool& valid) {
  ChatMessage m;
  const Text from = Attribute(message, "from");
  m.from = from ? Text(GetBareID(*from)) : std::nullopt;
  m.to = ReceiverOf(message);
  m.id = Attribute(message, "id");
  valid = false;
  const std::string type = message.findAttribute("type");
  try {
    const gloox::Tag* body = message.findChild("body");
    if (body) {
      m.payload = Payload::FromJson(body->cdata());
      valid = true;
    } else if (type != "error") {
      // Thrown inside the try so that a missing body and an unreadable one share the same logging
      // and the same Invalid result with time stamp -1.
      throw std::runtime_error("no body");
    }
  } catch (const std::exception& e) {
    Logger::LogWarning(engine::text::Format("message from {0} (id {1}) dropped: {2}",
                                            {from.value_or(""), m.id.value_or(""), e.what()}));
    m.payload = nullptr;
    m.messageType = MsgType::Invalid;
    m.timeStamp = -1;
    return m;
  }
  m.messageType = ConvertMessageType(type);
  m.timeStamp = engine::Clock::UtcTicks();  // the arrival time, whatever delay stamp it carries
  if (type != "error") {
    GlobalValues::Raise([&](IChatClientHandler& h) { h.OnReceiveMessage(m); });
  } else {
    const Text error = ErrorTextOrNone(message);
    GlobalValues::Raise([&](IChatClientHandler& h) { h.OnSendMessageFailed(m, error.value_or("")); });
  }
  return m;
}

// Command messages are sorted out first, and archive results are collected without an
// OnReceiveMessage event, since they are not new. Only a readable message may change the session
// list.
void ChatImplement::OnReceiveMessage(const gloox::Tag& message) {
  if (CheckAndHandleCommandMessage(message)) return;
  if (IsHistoryMessage(message)) {
    OnReceiveHistoryMessage(message);
    return;
  }
  bool valid = false;
  ChatMessage m = OnReceiveNewMessage(message, valid);
  if (valid) UpdateSessionList(m);
}

// --- rooms and history -----------------------------------------------------

const std::map<std::string, Text>& ChatImplement::RoomPasswords() { return TheChatImplement().roomPasswords; }

std::string ChatImplement::GetSelfNickNameInMucRoom() {
  auto client = Client();
  return client ? client->Config().username : std::string();
}

// Turns the error condition into one capitalised word: "not-authorized" becomes "NotAuthorized".
// Each hyphen is dropped and the letter after it raised.
std::string ChatImplement::ConditionName(const gloox::Tag& stanza) {
  const gloox::Tag* error = stanza.findChild("error");
  if (!error) return {};
  for (const gloox::Tag* child : error->children()) {
    // The text child is for people, and children in other namespaces are additions by the
    // application; neither is the standard condition.
    if (child->name() == "text" || child->xmlns() != "urn:ietf:params:xml:ns:xmpp-stanzas") continue;
    std::string word;
    bool upper = true;
    for (char c : child->name()) {
      if (c == '-') {
        upper = true;
        continue;
      }
      word += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
    return word;
  }
  return {};
}

void ChatImplement::EnterMucRoom(const std::string& roomID, const Text& password, bool autoReEnter) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string id = NewStanzaID();
  // Registered before the request is sent, so that even a quick answer finds it. autoReEnter is
  // captured, because the answer itself does not tell a manual enter from an automatic one.
  RegisterStanzaCallback(id, CallbackName::OnEnterMucRoom, [autoReEnter](const std::vector<StanzaValue>& v) {
    const std::string room = std::get<std::string>(v[0]);
    const bool ok = std::get<bool>(v[1]);
    const std::string error = std::holds_alternative<std::string>(v[2]) ? std::get<std::string>(v[2]) : "";
    GlobalValues::Raise([&](IChatClientHandler& h) {
      if (autoReEnter) {
        h.OnReEnterMucRoom(room, ok, error);
      } else {
        h.OnEnterMucRoom(room, ok, error);
      }
    });
  });
  // Only a manual enter stores the password; CheckIfNeedResendPresence reads it back when the room
  // has to be entered again.
  if (!autoReEnter && !TheChatImplement().roomPasswords.count(roomID)) TheChatImplement().roomPasswords[roomID] = password;
  MucExtensions::EnterMucRoom(*client, id, roomID, client->Config().username, password, true);
}

void ChatImplement::LeaveMucRoom(const std::string& roomID) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string id = NewStanzaID();
  // While this id is pending, the room's unavailable presence counts as asked for and does not
  // trigger a new enter.
  RegisterStanzaCallback(id, CallbackName::OnLeaveMucRoom, [](const std::vector<StanzaValue>& v) {
    const std::string room = std::get<std::string>(v[0]);
    GlobalValues::Raise([&](IChatClientHandler& h) { h.OnLeaveMucRoom(room, true, ""); });
  });
  MucExtensions::LeaveMucRoom(*client, id, roomID, client->Config().username);
}

void ChatImplement::GetMucRoomMember(const std::string& roomID) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string id = NewStanzaID();
  RegisterStanzaCallback(id, CallbackName::OnGetMucRoomMember, [](const std::vector<StanzaValue>& v) {
    // An answer that was not an iq arrives as an empty value and is ignored.
    if (std::holds_alternative<const gloox::Tag*>(v[0])) OnGetMucRoomMember(*std::get<const gloox::Tag*>(v[0]));
  });
  MucExtensions::GetMucRoomMember(*client, roomID, id);
}

// Turns the answer into the member list, or into an empty list with the condition's name on an
// error. An answer without a query element counts as success with no members.
void ChatImplement::OnGetMucRoomMember(const gloox::Tag& iq) {
  const std::string sender = iq.findAttribute("from");
  if (iq.findAttribute("type") == "error") {
    const std::string condition = ConditionName(iq);
    GlobalValues::Raise([&](IChatClientHandler& h) { h.OnGetMucRoomMember(sender, {}, false, condition); });
    return;
  }
  auto lower = [](std::string w) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  };
  std::vector<MucRoomMemberInfo> members;
  if (const gloox::Tag* query = iq.findChild("query")) {
    for (const gloox::Tag* item : query->findChildren("item")) {
      MucRoomMemberInfo info;
      // The jid is set only when the item carries one, so a hidden address stays distinguishable
      // from an empty one.
      if (item->hasAttribute("jid")) info.jid = item->findAttribute("jid");
      info.nickname = item->findAttribute("nick");
      // A missing affiliation or role reads as "none", and both are put in lower case, so the
      // handler can compare them directly.
      info.affiliation = lower(item->hasAttribute("affiliation") ? item->findAttribute("affiliation") : "none");
      info.role = lower(item->hasAttribute("role") ? item->findAttribute("role") : "none");
      members.push_back(std::move(info));
    }
  }
  GlobalValues::Raise([&](IChatClientHandler& h) { h.OnGetMucRoomMember(sender, members, true, ""); });
}

void ChatImplement::ChangeMucRoomTitle(const std::string& roomID, const std::string& title) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string id = NewStanzaID();
  // The callback has nothing to do: a new title comes as a subject message, which
  // CheckAndHandleCommandMessage stores.
  RegisterStanzaCallback(id, CallbackName::OnChangeMucRoomTitle, [](const std::vector<StanzaValue>&) {});
  MucExtensions::ChangeMucRoomTitle(*client, roomID, id, title);
}

void ChatImplement::ChangeRoleOfMucRoomMember(const std::string& roomID, const std::string& memberNickName,
                                              MucRole role) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  MucExtensions::ChangeRoleOfMucRoomMember(*client, roomID, memberNickName, role);
}

std::string ChatImplement::NextQueryID() { return "queryID" + std::to_string(++TheChatImplement().queryIDCounter); }

// Ties two ids together: the stanza id, on which the closing answer comes back, and the query id,
// which marks each result. It has to run before the query is sent, since FromArchiveQueried drops
// results of a query it cannot find.
std::string ChatImplement::RegisterHistoryQuery(const std::string& queryID, const std::string& with) {
  const std::string id = NewStanzaID();
  RegisterStanzaCallback(id, CallbackName::OnGetHistoryMessage, [queryID, with](const std::vector<StanzaValue>& v) {
    const gloox::Tag* answer =
        std::holds_alternative<const gloox::Tag*>(v[0]) ? std::get<const gloox::Tag*>(v[0]) : nullptr;
    // A null answer stands for one that was not an iq; the collected messages are still delivered
    // then.
    OnGetHistoryMessageOver(answer, queryID, with);
  });
  TheChatImplement().stanzaCallbacks[id].queryID = queryID;
  TheChatImplement().stanzaCallbacks[id].archive = MamExtensions::ArchiveOf(with);
  return id;
}

// Starts the query from a point in time, while the other overload starts from a message id. Both
// deliver through OnHistoryMessage.
void ChatImplement::GetHistoryMessage(const std::string& with, int64_t timeStamp, bool afterTimeStamp, int32_t count) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string queryID = NextQueryID();
  const std::string id = RegisterHistoryQuery(queryID, with);
  MamExtensions::QueryArchive(*client, with, timeStamp, afterTimeStamp, count, queryID, id);
}

void ChatImplement::GetHistoryMessage(const std::string& with, const std::string& messageID, bool afterThisMessage,
                                      int32_t count) {
  auto client = Client();
  if (!client || !TheChatImplement().sessionList) return;
  const std::string queryID = NextQueryID();
  const std::string id = RegisterHistoryQuery(queryID, with);
  MamExtensions::QueryArchive(*client, with, messageID, afterThisMessage, count, queryID, id);
}

namespace {

// Whether an archive result may join its query: the query is one of ours and
// still open, and the result comes from the archive it went to (the user's own,
// which sends without a sender or from the bare account, or the room queried).
bool FromArchiveQueried(const gloox::Tag& message, const std::string& queryID) {
  const std::string from = message.findAttribute("from");
  const ChatImplementState::Pending* query = nullptr;
  // A scan is needed because the map is keyed by stanza id, while a result carries just the query
  // id.
  for (const auto& [id, pending] : TheChatImplement().stanzaCallbacks)
    if (pending.name == CallbackName::OnGetHistoryMessage && pending.queryID == queryID) query = &pending;
  auto client = ChatImplement::Client();
  if (!query || !client) {
    Logger::LogWarning(
        engine::text::Format("history result dropped: queryid {0} is no open query of ours (from {1})", {queryID, from}));
    return false;
  }
  const bool own = from.empty() || SameAddress(from, client->Config().bareJid);
  const bool room = !query->archive.empty() && SameAddress(ChatImplement::GetBareID(from),
                                                           ChatImplement::GetBareID(query->archive));
  if (!own && !room) {
    Logger::LogWarning(
        engine::text::Format("history result dropped: {0} is not the archive queried (queryid {1})", {from, queryID}));
    return false;
  }
  return true;
}

// XEP-0082 date-time ("2019-03-04T05:06:07.089Z", "...+08:00") as UTC ticks.
std::optional<int64_t> ParseStamp(const std::string& s) {
  int y, mo, d, h, mi, sec;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &sec) != 6) return std::nullopt;
  // "2019-03-04T05:06:07" is 19 characters long, so a fraction or the zone starts at index 19.
  size_t pos = 19;
  int64_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    // The first decimal is worth 1,000,000 ticks, a tenth of a second, and each later one a tenth
    // of that. ".089" gives 0 + 800,000 + 90,000 = 890,000. After seven digits the scale is 0, so
    // further digits add nothing.
    int64_t scale = 1'000'000;
    for (++pos; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])); ++pos) {
      fraction += (s[pos] - '0') * scale;
      scale /= 10;
    }
  }
  int64_t offsetMinutes = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh = 0, om = 0;
    if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    // "+08:00" gives 480 minutes, which are subtracted below: 05:06:07+08:00 is 21:06:07 UTC on
    // the day before.
    offsetMinutes = (s[pos] == '+' ? 1 : -1) * (oh * 60 + om);
  } else if (pos >= s.size() || s[pos] != 'Z') {
    return std::nullopt;
  }
  // sscanf accepts numbers such as month 13, so the date conversion may refuse them by throwing;
  // that also counts as unreadable.
  try {
    return engine::text::TicksFromDate(y, mo, d, h, mi, sec) + fraction -
           offsetMinutes * 60 * engine::text::kTicksPerSecond;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void ChatImplement::OnReceiveHistoryMessage(const gloox::Tag& message) {
  const gloox::Tag* result = nullptr;
  for (const gloox::Tag* child : message.children())
    if (child->name() == "result" && child->xmlns() == kMamNs) result = child;
  if (!result) return;
  const Result marker(result);
  // Checked before anything is kept, so a result that belongs to no open query changes neither the
  // history nor the session list.
  if (!FromArchiveQueried(message, marker.queryid)) return;
  const gloox::Tag* forwarded = result->findChild("forwarded");
  const gloox::Tag* inner = forwarded ? forwarded->findChild("message") : nullptr;
  const gloox::Tag* delay = forwarded ? forwarded->findChild("delay") : nullptr;
  if (!inner) return;
  ChatMessage m;
  const Text from = Attribute(*inner, "from");
  m.from = from ? Text(GetBareID(*from)) : std::nullopt;
  m.to = ReceiverOf(*inner);
  m.id = Attribute(message, "id");
  const gloox::Tag* body = inner->findChild("body");
  std::optional<int64_t> stamp = delay ? ParseStamp(delay->findAttribute("stamp")) : std::nullopt;
  try {
    if (!body) throw std::runtime_error("no body");
    m.payload = Payload::FromJson(body->cdata());
  } catch (const std::exception&) {
    return;  // not a readable payload: nothing collected
  }
  // Without its original time the message could not be placed among the others, so it is left out.
  if (!stamp) return;
  m.messageType = ConvertMessageType(inner->findAttribute("type"));
  m.timeStamp = *stamp;
  m.historyId = marker.ID;
  // Kept under the query id until the closing answer comes. The session list is updated as well,
  // where the time stamp decides whether this message is newer than the one shown.
  TheChatImplement().allHistoryMessage[marker.queryid].push_back(m);
  UpdateSessionList(m);
}

void ChatImplement::OnGetHistoryMessageOver(const gloox::Tag* answer, const std::string& queryID,
                                            const std::string& with) {
  std::vector<ChatMessage> messages;
  // A query without results has no entry, so the handler gets an empty list. The entry is erased
  // here because nothing else would remove it once the request has been answered.
  if (auto it = TheChatImplement().allHistoryMessage.find(queryID); it != TheChatImplement().allHistoryMessage.end()) {
    messages = std::move(it->second);
    TheChatImplement().allHistoryMessage.erase(it);
  }
  // An error answer reports failure, with what was collected before it.
  const bool failed = answer && answer->findAttribute("type") == "error";
  const std::string error = failed ? ConditionName(*answer) : "";
  GlobalValues::Raise([&](IChatClientHandler& h) { h.OnHistoryMessage(with, messages, !failed, error); });
}

// --- sessions -------------------------------------------------------------

namespace {

// Adds one line to the session file. The record is built here on the calling thread and the path
// copied, so the pool task touches neither the table nor the path of a later login. info may be
// null for a deletion; an empty path turns saving off.
void AppendRecord(const std::string& sessionID, const SessionInfo* info, bool deleted) {
  const std::string& path = TheChatImplement().sessionFilePath;
  if (path.empty()) return;
  std::string line = SessionRecords::SerializeSessionInfo(sessionID, info, deleted);
  TheChatImplement().writer.Post([path, line = std::move(line)] {
    try {
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
      // Binary mode keeps the line end a single byte, which is what ReplayFile splits on.
      std::ofstream out(path, std::ios::binary | std::ios::app);
      if (!out) throw std::runtime_error("cannot open " + path);
      out << line << '\n';
      // Closed before the check, because buffered text may reach the disk only now and a failure
      // would show no earlier.
      out.close();
      if (!out) throw std::runtime_error("cannot write " + path);
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  });
}

void RaiseSessionUpdate(const std::vector<std::string>& ids) {
  GlobalValues::Raise([&](IChatClientHandler& h) { h.OnSessionUpdate(ids); });
}

void RaiseSessionListUpdate() {
  GlobalValues::Raise([](IChatClientHandler& h) { h.OnSessionListUpdate(); });
}

// The file read back: the latest message follows the time-stamp rule, the meta
// text and the cleared state follow the last record of the session.
std::vector<std::pair<std::string, std::shared_ptr<SessionInfo>>> ReplayFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  ChatImplement::SessionTable table;
  size_t start = 0;
  for (;;) {
    const size_t end = all.find('\n', start);
    const std::string_view piece(all.data() + start, (end == std::string::npos ? all.size() : end) - start);
    std::string error;
    if (auto record = SessionRecords::DeserializeSessionInfo(piece, error)) {
      if (!record->sessionID.empty()) {
        auto* existing = table.Find(record->sessionID);
        if (record->info && !record->deleted) {
          if (!existing) {
            table.Add(record->sessionID, record->info);
          } else {
            SessionInfo& kept = **existing;
            const SessionInfo& r = *record->info;
            // Only a strictly newer message replaces the kept one. Records with the times 20 and
            // then 10 leave the message of 20 but take the meta text of the second.
            if (r.hasLatestMessage && (!kept.hasLatestMessage || kept.latestMessage.timeStamp < r.latestMessage.timeStamp))
              kept.latestMessage = r.latestMessage;
            // Taken from the last record even when the message is not, so a cleared session stays
            // cleared after a restart.
            kept.hasLatestMessage = r.hasLatestMessage;
            kept.meta = r.meta;
          }
        } else if (record->deleted && existing) {
          // A later record for the same id starts a new entry, without the deleted message or meta
          // text.
          table.Remove(record->sessionID);
        }
      }
    } else {
      Logger::LogError(error);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::pair<std::string, std::shared_ptr<SessionInfo>>> out;
  for (auto& [id, info] : table) out.emplace_back(id, info);
  return out;
}

// Goes through the same writer as the appended records, so a change recorded after this call lands
// behind the rewritten lines and is not lost.
void RewriteFile(const std::vector<std::string>& lines) {
  const std::string path = TheChatImplement().sessionFilePath;
  TheChatImplement().writer.Post([path, lines] {
    try {
      std::string text;
      for (const auto& line : lines) (text += line) += '\n';
      // Replaced whole: a failed rewrite leaves the records it was compacting.
      engine::File::WriteAllText(path, text);
    } catch (const std::exception& e) {
      Logger::LogError(std::string("write back session list fail! exception:") + e.what());
    }
  });
}

// Main thread: the replay joins the table; a session changed since the login keeps its newer message.
void MergeReplay() {
  std::optional<Replay> replay;
  {
    std::lock_guard guard(TheChatImplement().replayLock);
    // Takes the replay and leaves the slot empty, so it is merged once, and the lock is free again
    // before the longer work starts.
    replay.swap(TheChatImplement().replayed);
  }
  // A replay read for an earlier login belongs to another table and is dropped.
  if (!replay || replay->login != TheChatImplement().login || !TheChatImplement().sessionList) return;
  ChatImplement::SessionTable& table = *TheChatImplement().sessionList;
  for (auto& [id, info] : replay->sessions) {
    auto* existing = table.Find(id);
    if (!existing) {
      table.Add(id, info);
      continue;
    }
    SessionInfo& now = **existing;
    // The file's message is taken only if it has one and the table's is not as new. With 50 in the
    // table and 40 in the file the table keeps 50; equal times keep the table's too.
    if (!(now.hasLatestMessage && now.latestMessage.timeStamp >= info->latestMessage.timeStamp) &&
        info->hasLatestMessage) {
      now.latestMessage = info->latestMessage;
      now.hasLatestMessage = true;
    }
    // A meta text set since the login wins over the one in the file.
    if (!now.meta) now.meta = info->meta;
  }
  std::vector<std::string> lines;
  // Writes one record per session, which replaces the history of changes the file had gathered.
  for (auto& [id, info] : table) lines.push_back(SessionRecords::SerializeSessionInfo(id, info.get(), false));
  RewriteFile(lines);
}

}  // namespace

ChatImplement::SessionTable* ChatImplement::GetSessionList() { return TheChatImplement().sessionList.get(); }

const std::string& ChatImplement::SessionFilePath() { return TheChatImplement().sessionFilePath; }

// Starts an empty table at once and reads the file on a pool task, so a long file does not hold up
// the login. The sessions from it appear with a later Update, through MergeReplay.
void ChatImplement::InitSessionList(const std::string& userName) {
  TheChatImplement().sessionFilePath = SessionRecords::SessionFilePath(TheChatImplement().savePath, userName);
  TheChatImplement().sessionList = std::make_unique<SessionTable>();
  const uint64_t login = ++TheChatImplement().login;
  const std::string path = TheChatImplement().sessionFilePath;
  std::error_code ec;
  // The error code overload does not throw. With no path or no file there is nothing to replay,
  // and the table simply stays empty.
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  engine::ThreadPool::Shared().QueueUserWorkItem([path, login] {
    Replay replay;
    replay.login = login;
    try {
      replay.sessions = ReplayFile(path);
    } catch (const std::exception& e) {
      Logger::LogError(std::string("write back session list fail! exception:") + e.what());
      return;
    }
    std::lock_guard guard(TheChatImplement().replayLock);
    TheChatImplement().replayed = std::move(replay);
  });
}

// Files the message under the other side: one from me to bob goes under bob, and so does one from
// bob to me. Room messages go under the room, because the nickname after the slash is cut off.
void ChatImplement::UpdateSessionList(const ChatMessage& message) {
  auto client = Client();
  if (!TheChatImplement().sessionList || !client) return;
  const bool own = BareOf(message.from) == client->Config().bareJid;
  const std::string id = own ? BareOf(message.to) : BareOf(message.from);
  SessionTable& table = *TheChatImplement().sessionList;
  auto* existing = table.Find(id);
  if (!existing) {
    auto info = SessionInfo::CreateSessionInfo(message, std::nullopt);
    table.Add(id, info);
    AppendRecord(id, info.get(), false);
    // A new entry changes the list itself, so the list event is raised; a change to a known
    // session below raises the session event with its id.
    RaiseSessionListUpdate();
    return;
  }
  SessionInfo& info = **existing;
  // Messages that are as old or older are ignored, which keeps archive results from pushing back a
  // newer message. A cleared session has no such limit and takes the next message whatever its
  // time.
  if (info.hasLatestMessage && info.latestMessage.timeStamp >= message.timeStamp) return;
  info.latestMessage = message;
  info.hasLatestMessage = true;
  AppendRecord(id, &info, false);
  RaiseSessionUpdate({id});
}

// Lists a room that has no message yet. A room already listed is left alone, so its message and
// meta text are not lost.
void ChatImplement::UpdateSessionList(const Text& roomID) {
  if (!roomID || roomID->empty()) {
    Logger::Assert(false, "roomID is empty");
    return;
  }
  if (!TheChatImplement().sessionList || TheChatImplement().sessionList->ContainsKey(*roomID)) return;
  auto info = SessionInfo::CreateSessionInfo(std::nullopt);
  TheChatImplement().sessionList->Add(*roomID, info);
  AppendRecord(*roomID, info.get(), false);
  RaiseSessionListUpdate();
}

// Each known session gets its text and its own record, then one event carries the changed ids
// together. An unknown id is reported and skipped without stopping the rest.
void ChatImplement::UpdateMetaInSessionInfo(const MetaMap& sessionsToUpdate) {
  if (!sessionsToUpdate) {
    Logger::Assert(false, "invalid arguments");
    return;
  }
  if (!TheChatImplement().sessionList) return;
  std::vector<std::string> changed;
  for (const auto& [id, meta] : *sessionsToUpdate) {
    auto* info = TheChatImplement().sessionList->Find(id);
    if (!info) {
      Logger::Assert(false, "does not contain this sessionID");
    } else if (!*info) {
      Logger::Assert(false, "sessionInfo is null");
    } else {
      (*info)->meta = meta;
      AppendRecord(id, info->get(), false);
      changed.push_back(id);
    }
  }
  if (!changed.empty()) RaiseSessionUpdate(changed);
}

// Drops only the flag; the old message stays in memory but no longer counts, and the record
// carries the cleared state to the next start.
void ChatImplement::ClearLatestMessageInSession(const IdList& sessionIDs) {
  if (!sessionIDs) {
    Logger::Assert(false, "invalid arguments");
    return;
  }
  if (!TheChatImplement().sessionList) return;
  std::vector<std::string> changed;
  for (const auto& id : *sessionIDs) {
    auto* info = TheChatImplement().sessionList->Find(id);
    if (!info || !*info) {
      Logger::Assert(false, "does not contain this sessionID");
      continue;
    }
    (*info)->hasLatestMessage = false;
    AppendRecord(id, info->get(), false);
    changed.push_back(id);
  }
  if (!changed.empty()) RaiseSessionUpdate(changed);
}

void ChatImplement::DeleteSession(const IdList& sessionIDs) {
  if (!sessionIDs) {
    Logger::Assert(false, "invalid arguments");
    return;
  }
  // An empty list is accepted quietly, whereas a null one is reported above as a wrong argument.
  if (sessionIDs->empty() || !TheChatImplement().sessionList) return;
  bool removed = false;
  for (const auto& id : *sessionIDs) {
    if (id.empty() || !TheChatImplement().sessionList->Remove(id)) {
      Logger::Assert(false, "does not contain this sessionID");
      continue;
    }
    // The deletion is appended as a record of its own, without session data; ReplayFile then
    // removes the session that earlier lines had built up.
    AppendRecord(id, nullptr, true);
    removed = true;
  }
  if (removed) RaiseSessionListUpdate();
}

// The first wait lets a running replay and earlier writes finish; the merge may then post a
// rewrite, which the second wait covers.
void ChatImplement::FlushSessionFileForTests() {
  engine::ThreadPool::Shared().WaitIdle();
  MergeReplay();
  engine::ThreadPool::Shared().WaitIdle();
}

}  // namespace KXW::Chat
