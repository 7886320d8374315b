#pragma once
// One conversation of the session list, and the session list file's record form.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat/ChatMessage.h"

namespace KXW::Chat {

class SessionInfo {
 public:
  ChatMessage latestMessage;
  bool hasLatestMessage = false;
  Text meta;

  static std::shared_ptr<SessionInfo> CreateSessionInfo(const ChatMessage& latestMessage, const Text& meta);
  static std::shared_ptr<SessionInfo> CreateSessionInfo(const Text& meta);

  std::string ToJson() const;
  // Throws std::runtime_error on a malformed text; "null" gives none.
  static std::shared_ptr<SessionInfo> FromJson(const std::string& json);
};

// The session list file's record: id, JSON (null for a deletion) and the deleted flag,
// each escaped, separated by tabs.
struct SessionRecord {
  std::string sessionID;
  std::shared_ptr<SessionInfo> info;
  bool deleted = false;
};

class SessionRecords {
 public:
  static std::string Escape(std::string_view text);
  // Throws std::runtime_error on a bad escape.
  static std::string Unescape(std::string_view text);
  static std::string SerializeSessionInfo(const std::string& sessionID, const SessionInfo* info, bool deleted);
  // Nothing for a line that is not a record; the error text says why.
  static std::optional<SessionRecord> DeserializeSessionInfo(std::string_view line, std::string& error);
  // save path + "/" + "sessionList" + "_" + the user part with '|', '@' and '/' as '_'.
  static std::string SessionFilePath(const std::string& savePath, const std::string& userName);
  static std::string ConvertStringToValidFileName(std::string name);
};

}  // namespace KXW::Chat
