/*
 * Turns the XMPP library's XML log records into internal log lines, cutting credentials out on the
 * way. handleLog sorts the records by direction into OnRead and OnWrite, which build a line only
 * while logging is on. The three-argument Format passes the text through Redact, which replaces a
 * whole buffer that names the SASL namespace, but only the password elements of one that names the
 * MUC namespace.
 */
#include "chat/ChatLoggingHandler.h"

#include "chat/Logger.h"

namespace KXW::Chat {
namespace {

constexpr std::string_view kSaslNs = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr std::string_view kMucNs = "http://jabber.org/protocol/muc";

// Replaces every <password .../> or <password ...>...</password> element.
std::string DropPasswords(std::string_view text) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t start = text.find("<password", pos);
    if (start == std::string_view::npos) break;
    const size_t afterName = start + 9;
    // A longer name that merely begins with "password" is copied through, and the search resumes
    // behind the nine matched characters.
    if (afterName < text.size() && text[afterName] != '>' && text[afterName] != '/' && text[afterName] != ' ') {
      out.append(text.substr(pos, afterName - pos));
      pos = afterName;
      continue;
    }
    size_t openEnd = text.find('>', afterName);
    size_t end;
    // When the tag or its closing element is cut off, everything up to the end of the buffer is
    // dropped, so part of a password is not logged.
    if (openEnd == std::string_view::npos) {
      end = text.size();
    } else if (text[openEnd - 1] == '/') {
      end = openEnd + 1;
    } else {
      size_t close = text.find("</password>", openEnd);
      end = close == std::string_view::npos ? text.size() : close + 11;
    }
    out.append(text.substr(pos, start - pos));
    out.append(ChatLoggingHandler::PasswordNotice);
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string ChatLoggingHandler::Redact(std::string_view buffer) {
  if (buffer.find(kSaslNs) != std::string_view::npos) return SaslNotice;
  if (buffer.find(kMucNs) != std::string_view::npos && buffer.find("<password") != std::string_view::npos)
    return DropPasswords(buffer);
  return std::string(buffer);
}

std::string ChatLoggingHandler::Format(std::string_view ctx, std::string_view eventName) const {
  std::string out(ctx);
  out += ' ';
  out += eventName;
  return out;
}

// The context is not printed here, so traffic lines begin with the event, as in "RECV: " and
// "SEND: ", the prefixes the login tests count.
std::string ChatLoggingHandler::Format(std::string_view /*ctx*/, std::string_view eventName,
                                       std::string_view buffer) const {
  std::string out(eventName);
  out += ": ";
  out += Redact(buffer);
  return out;
}

void ChatLoggingHandler::OnRead(std::string_view buffer) const {
  if (Logger::Enabled()) Logger::Log(Format(channel_, "RECV", buffer));
}

void ChatLoggingHandler::OnWrite(std::string_view buffer) const {
  if (Logger::Enabled()) Logger::Log(Format(channel_, "SEND", buffer));
}

void ChatLoggingHandler::handleLog(gloox::LogLevel /*level*/, gloox::LogArea area, const std::string& message) {
  if (area == gloox::LogAreaXmlIncoming) {
    OnRead(message);
  } else if (area == gloox::LogAreaXmlOutgoing) {
    OnWrite(message);
  }
}

}  // namespace KXW::Chat
