/*
 * Turns a chat server name into an address, a port and a TLS mode by asking DNS through c-ares.
 * Resolve looks up SRV records, takes the best one and hands its target to ResolveAddress, which
 * asks for an IPv4 and then an IPv6 address. Each query has its own Channel: the caller starts it
 * with a callback and an output object, then Run blocks until the callback has run or time is up.
 * A failed query leaves the output empty, which is what moves the caller on to its next fallback.
 */
#include "chat/SrvResolver.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace KXW::Chat {
namespace {

struct SrvRecord {
  std::string target;
  int port;
  int priority;
  int weight;
};

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

// One c-ares channel for one look-up, driven to completion or the time-out.
class Channel {
 public:
  Channel(const std::string& servers, int timeoutMs) : timeoutMs_(timeoutMs) {
    InitLibrary();
    ares_options options{};
    // Half the budget for a try, but at least 100 ms: 5000 gives 2500 ms, while 150 gives 100 ms
    // rather than 75.
    options.timeout = std::max(timeoutMs / 2, 100);
    options.tries = 2;
    if (ares_init_options(&channel_, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS)
      throw std::runtime_error("c-ares: no channel");
    if (!servers.empty() && ares_set_servers_ports_csv(channel_, servers.c_str()) != ARES_SUCCESS) {
      // The destructor does not run for a constructor that throws, so the channel is released
      // here.
      ares_destroy(channel_);
      throw std::runtime_error("c-ares: bad name servers " + servers);
    }
  }
  ~Channel() { ares_destroy(channel_); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  ares_channel Get() const { return channel_; }

  void Run() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
      fd_set readers, writers;
      FD_ZERO(&readers);
      FD_ZERO(&writers);
      int nfds = ares_fds(channel_, &readers, &writers);
      // No descriptors means no query is pending, so the callback has already run.
      if (nfds == 0) return;
      if (std::chrono::steady_clock::now() > deadline) {
        // Cancelling calls the pending callback with a failure status, so the output stays empty.
        ares_cancel(channel_);
        return;
      }
      // c-ares picks the shorter of its own next time-out and these 100 ms, so the deadline is
      // checked again even when no packet arrives.
      timeval tv{}, maxTv{0, 100'000};
      timeval* wait = ares_timeout(channel_, &maxTv, &tv);
      select(nfds, &readers, &writers, nullptr, wait);
      ares_process(channel_, &readers, &writers);
    }
  }

 private:
  ares_channel channel_ = nullptr;
  int timeoutMs_;
};

void OnSrv(void* arg, int status, int /*timeouts*/, unsigned char* abuf, int alen) {
  auto* out = static_cast<std::vector<SrvRecord>*>(arg);
  if (status != ARES_SUCCESS) return;
  ares_srv_reply* reply = nullptr;
  if (ares_parse_srv_reply(abuf, alen, &reply) != ARES_SUCCESS) return;
  for (ares_srv_reply* r = reply; r; r = r->next) {
    std::string target = r->host ? r->host : "";
    if (target.empty() || target == ".") continue;  // "no such service here"
    out->push_back({target, r->port, r->priority, r->weight});
  }
  ares_free_data(reply);
}

std::vector<SrvRecord> QuerySrv(const std::string& servers, int timeoutMs, const std::string& name) {
  std::vector<SrvRecord> records;
  // Declared after records so that it is destroyed first: destroying a channel may still call
  // OnSrv, which holds a pointer to records.
  Channel channel(servers, timeoutMs);
  ares_query(channel.Get(), name.c_str(), 1 /* IN */, 33 /* SRV */, &OnSrv, &records);
  channel.Run();
  // Priority/weight pairs 10/5, 5/1 and 5/9 become 5/9, 5/1, 10/5. Weight is a fixed order here,
  // not a random share.
  std::stable_sort(records.begin(), records.end(), [](const SrvRecord& a, const SrvRecord& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.weight > b.weight;
  });
  return records;
}

bool IsAddress(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

void OnHost(void* arg, int status, int /*timeouts*/, hostent* host) {
  auto* out = static_cast<std::string*>(arg);
  if (status != ARES_SUCCESS || !host || !host->h_addr_list[0] || !out->empty()) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (inet_ntop(host->h_addrtype, host->h_addr_list[0], text, sizeof text)) *out = text;
}

}  // namespace

SrvResolver::SrvResolver(std::string dnsServers, int timeoutMs)
    : dnsServers_(std::move(dnsServers)), timeoutMs_(timeoutMs) {}

XmppEndpoint SrvResolver::Resolve(const std::string& server, int port) const {
  if (!IsAddress(server)) {
    for (bool direct : {true, false}) {
      auto records = QuerySrv(dnsServers_, timeoutMs_, (direct ? "_xmpps-client._tcp." : "_xmpp-client._tcp.") + server);
      // The record's own port replaces the port argument, which counts only when neither service
      // has a record.
      if (!records.empty()) return {ResolveAddress(records.front().target), records.front().port, direct};
    }
  }
  return {ResolveAddress(server), port, false};
}

std::string SrvResolver::ResolveAddress(const std::string& host) const {
  if (IsAddress(host)) return host;
  std::string address;
  {
    Channel channel(dnsServers_, timeoutMs_);
    ares_gethostbyname(channel.Get(), host.c_str(), AF_INET, &OnHost, &address);
    channel.Run();
  }
  if (address.empty()) {
    Channel channel(dnsServers_, timeoutMs_);
    ares_gethostbyname(channel.Get(), host.c_str(), AF_INET6, &OnHost, &address);
    channel.Run();
  }
  return address.empty() ? host : address;
}

}  // namespace KXW::Chat
