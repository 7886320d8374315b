/*
 * Turns sessions into JSON and into escaped, tab-separated records, and reads both back. Writing
 * goes from SerializeSessionInfo through ToJson to Escape; reading splits at the tabs first, then
 * unescapes each field and hands the JSON to FromJson. That order works because Escape leaves no
 * tab or line feed inside a field. FromJson reports trouble by throwing, and
 * DeserializeSessionInfo turns this into an error text and an empty result, so one bad line need
 * not stop its caller.
 */
#include "chat/SessionInfo.h"

#include <stdexcept>
#include <vector>

#include "chat/JsonText.h"
namespace KXW::Chat {
namespace {

using json::Json;
using json::Of;
using json::Read;

// A missing member leaves out at its default. A number with a fraction part, even 5.0, counts as
// the wrong kind.
template <class T>
void ReadNumber(const Json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it == j.end()) return;
  if (!it->is_number_integer()) throw std::runtime_error(std::string("session member of the wrong kind: ") + name);
  out = static_cast<T>(it->get<int64_t>());
}

}  // namespace

std::shared_ptr<SessionInfo> SessionInfo::CreateSessionInfo(const ChatMessage& latestMessage, const Text& meta) {
  auto s = std::make_shared<SessionInfo>();
  s->latestMessage = latestMessage;
  s->hasLatestMessage = true;
  s->meta = meta;
  return s;
}

// Leaves hasLatestMessage false: the session exists but has no message yet.
std::shared_ptr<SessionInfo> SessionInfo::CreateSessionInfo(const Text& meta) {
  auto s = std::make_shared<SessionInfo>();
  s->meta = meta;
  return s;
}

std::string SessionInfo::ToJson() const {
  const ChatMessage& m = latestMessage;
  // The payload's own JSON text is parsed again so that it nests as an object instead of becoming
  // a quoted string. isSystem is written out, but FromJson does not read it back.
  Json message = {{"id", Of(m.id)},
                  {"from", Of(m.from)},
                  {"to", Of(m.to)},
                  {"payload", m.payload ? Json::parse(m.payload->ToJson()) : Json(nullptr)},
                  {"messageType", static_cast<int32_t>(m.messageType)},
                  {"timeStamp", m.timeStamp},
                  {"historyId", Of(m.historyId)},
                  {"isSystem", m.isSystem()}};
  // The message is written even when hasLatestMessage is false, so a cleared session still keeps
  // its time stamp.
  Json j = {{"latestMessage", std::move(message)}, {"hasLatestMessage", hasLatestMessage}, {"meta", Of(meta)}};
  return json::Dump(j);
}

std::shared_ptr<SessionInfo> SessionInfo::FromJson(const std::string& text) {
  bool tooDeep = false;
  Json j = json::Parse(text, &tooDeep);
  // Tested before the discarded case, so that deep nesting gets its own message.
  if (tooDeep) throw std::runtime_error("session text nests deeper than " + std::to_string(json::kMaxDepth) + " levels");
  if (j.is_discarded()) throw std::runtime_error("session text is not JSON");
  // This is the form SerializeSessionInfo writes when it has no info.
  if (j.is_null()) return nullptr;
  if (!j.is_object()) throw std::runtime_error("session text is not an object");
  auto s = std::make_shared<SessionInfo>();
  if (auto it = j.find("latestMessage"); it != j.end() && !it->is_null()) {
    if (!it->is_object()) throw std::runtime_error("session member of the wrong kind: latestMessage");
    ChatMessage& m = s->latestMessage;
    Read(*it, "id", m.id);
    Read(*it, "from", m.from);
    Read(*it, "to", m.to);
    Read(*it, "historyId", m.historyId);
    ReadNumber(*it, "messageType", m.messageType);
    ReadNumber(*it, "timeStamp", m.timeStamp);
    // Payload::FromJson takes text, so the nested value is written out again, reversing what
    // ToJson did.
    if (auto p = it->find("payload"); p != it->end() && !p->is_null()) m.payload = Payload::FromJson(p->dump());
  }
  if (auto it = j.find("hasLatestMessage"); it != j.end()) {
    if (!it->is_boolean()) throw std::runtime_error("session member of the wrong kind: hasLatestMessage");
    s->hasLatestMessage = it->get<bool>();
  }
  Read(j, "meta", s->meta);
  return s;
}

// Spaces become "+"; control characters, bytes above 126 and the listed signs become "%" and two
// hex digits. "a b@c" gives "a+b%40c".
std::string SessionRecords::Escape(std::string_view text) {
  // "%" and "+" must be in the list, or Unescape would take literal ones for escapes.
  static constexpr std::string_view kEscaped = "@&;:<=>?\"'/\\!#%+$,{}|^[]`";
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes of UTF-8 text compare as above 126 and the shift below gives a valid index.
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if (c < 32 || c > 126 || kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Accepts hex digits in either case. What it has decoded is not looked at again, so "%2b" gives
// "+" and not a space.
std::string SessionRecords::Unescape(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 && digit(text[i + 2]) >= 0) {
      out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += c;  // a lone "%" stays as it is
    }
  }
  return out;
}

std::string SessionRecords::SerializeSessionInfo(const std::string& sessionID, const SessionInfo* info, bool deleted) {
  return Escape(sessionID) + '\t' + Escape(info ? info->ToJson() : "null") + '\t' +
         Escape(deleted ? "True" : "False");
}

std::optional<SessionRecord> SessionRecords::DeserializeSessionInfo(std::string_view line, std::string& error) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Splits at the first two tabs only. Any further tab stays in the last field, where the flag
  // test rejects it.
  while (parts.size() < 2) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) break;
    parts.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.push_back(line.substr(start));
  if (parts.size() != 3) {
    error = "deserialize sessionInfo fail! The format of the string to deserialize is wrong";
    return std::nullopt;
  }
  try {
    SessionRecord record;
    record.sessionID = Unescape(parts[0]);
    record.info = SessionInfo::FromJson(Unescape(parts[1]));
    std::string flag = Unescape(parts[2]);
    // Lower-cased, so the "True" and "False" that are written match the tests below.
    for (char& c : flag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (flag == "true") {
      record.deleted = true;
    } else if (flag != "false") {
      throw std::runtime_error("the deleted flag is not a truth value: " + flag);
    }
    return record;
  } catch (const std::exception& e) {
    // Covers every failure in the block that derives from std::exception, those of the JSON
    // library included.
    error = std::string("deserialize sessionInfo fail! exception:") + e.what();
    return std::nullopt;
  }
}

std::string SessionRecords::ConvertStringToValidFileName(std::string name) {
  for (char& c : name)
    if (c == '|' || c == '@' || c == '/') c = '_';
  return name;
}

// Without a save path there is no file, which the empty result tells the caller. Only the user
// name is converted, so the slashes of the save path survive.
std::string SessionRecords::SessionFilePath(const std::string& savePath, const std::string& userName) {
  if (savePath.empty()) return {};
  std::string path = savePath;
  if (path.back() != '/') path += '/';
  return path + "sessionList" + "_" + ConvertStringToValidFileName(userName);
}

}  // namespace KXW::Chat
