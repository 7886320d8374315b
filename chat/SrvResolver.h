#pragma once
// Where a chat client connects: the SRV records of the server address through
// c-ares, pointed at the configured name servers.
#include <string>

namespace KXW::Chat {

struct XmppEndpoint {
  std::string host;      // an address to connect to
  int port = 0;
  bool directTls = false;  // TLS from the first byte (a "_xmpps-client" record)
};

class SrvResolver {
 public:
  // dnsServers: c-ares's "host[:port],..." form; empty uses the system's.
  SrvResolver(std::string dnsServers, int timeoutMs);

  // "_xmpps-client._tcp." then "_xmpp-client._tcp." of server, else server and port themselves.
  XmppEndpoint Resolve(const std::string& server, int port) const;
  // The first IPv4 (else IPv6) address of host; host itself when it is an address or unknown.
  std::string ResolveAddress(const std::string& host) const;

 private:
  std::string dnsServers_;
  int timeoutMs_;
};

}  // namespace KXW::Chat
