#pragma once
// The traffic log: one internal-log line for every element the connection
// reads or writes, as the XMPP library sees it after TLS. Authentication
// exchanges and room passwords never reach the log.
#include <string>
#include <string_view>

#include <gloox/loghandler.h>

namespace KXW::Chat {

class ChatLoggingHandler : public gloox::LogHandler {
 public:
  explicit ChatLoggingHandler(std::string channel) : channel_(std::move(channel)) {}

  // Library log records of incoming and outgoing XML.
  void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

  void OnRead(std::string_view buffer) const;
  void OnWrite(std::string_view buffer) const;

  // "channel event"
  virtual std::string Format(std::string_view ctx, std::string_view eventName) const;
  // "event: text", the text redacted.
  virtual std::string Format(std::string_view ctx, std::string_view eventName, std::string_view buffer) const;
  virtual ~ChatLoggingHandler() = default;

  // The buffer as it may be logged.
  static std::string Redact(std::string_view buffer);
  static constexpr const char* SaslNotice = "[authentication exchange not logged]";
  static constexpr const char* PasswordNotice = "[room password not logged]";

 private:
  std::string channel_;
};

}  // namespace KXW::Chat
