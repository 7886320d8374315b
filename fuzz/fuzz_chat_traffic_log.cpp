// The traffic log's formatting and redaction over arbitrary buffers: no secret
// survives it and nothing it is given makes it fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/ChatLoggingHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string buffer(reinterpret_cast<const char*>(data), size);
  KXW::Chat::ChatLoggingHandler handler("[fuzz]");
  const std::string line = handler.Format("[fuzz]", "RECV", buffer);
  if (line.rfind("RECV: ", 0) != 0) std::abort();
  if (buffer.find("urn:ietf:params:xml:ns:xmpp-sasl") != std::string::npos &&
      line != std::string("RECV: ") + KXW::Chat::ChatLoggingHandler::SaslNotice)
    std::abort();
  const std::string redacted = KXW::Chat::ChatLoggingHandler::Redact(buffer);
  if (buffer.find("http://jabber.org/protocol/muc") != std::string::npos &&
      redacted.find("<password>") != std::string::npos && redacted.find("</password>") != std::string::npos &&
      redacted.find("<password>") < redacted.find("</password>"))
    std::abort();
  return 0;
}
