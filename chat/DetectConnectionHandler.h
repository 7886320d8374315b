#pragma once
// Sits between the XMPP library and its TCP connection: every raw read marks
// the link alive for the connection monitor; every failed write is counted.
#include <atomic>
#include <memory>
#include <string>

#include <gloox/connectionbase.h>
#include <gloox/connectiondatahandler.h>

namespace KXW::Chat {

class DetectConnectionHandler : public gloox::ConnectionBase, public gloox::ConnectionDataHandler {
 public:
  // Takes inner (a TCP connection) and becomes its data handler.
  explicit DetectConnectionHandler(gloox::ConnectionBase* inner);
  ~DetectConnectionHandler() override;

  gloox::ConnectionError connect() override;
  gloox::ConnectionError recv(int timeout = -1) override;
  bool send(const std::string& data) override;
  gloox::ConnectionError receive() override;
  void disconnect() override;
  void cleanup() override;
  void getStatistics(long int& totalIn, long int& totalOut) override;
  gloox::ConnectionBase* newInstance() const override;

  void handleReceivedData(const gloox::ConnectionBase* connection, const std::string& data) override;
  void handleConnect(const gloox::ConnectionBase* connection) override;
  void handleDisconnect(const gloox::ConnectionBase* connection, gloox::ConnectionError reason) override;

  long FailedWrites() const { return failedWrites_; }

 private:
  gloox::ConnectionBase* inner_;
  long failedWrites_ = 0;
};

}  // namespace KXW::Chat
