/*
 * Wraps another gloox connection and stands between it and the library. Calls from the library go
 * down to inner_; the inner connection's events come back here, update m_state or the monitor's
 * flag, and go on to m_handler with this wrapper named as the connection. A write that inner_
 * refuses raises failedWrites_.
 */
#include "chat/DetectConnectionHandler.h"

#include "chat/ConnectionMgr.h"

namespace KXW::Chat {

DetectConnectionHandler::DetectConnectionHandler(gloox::ConnectionBase* inner)
    : gloox::ConnectionBase(nullptr), inner_(inner) {
  inner_->registerConnectionDataHandler(this);
  // The base class answers server() and port() from these members, so they are copied once, at
  // construction.
  m_server = inner_->server();
  m_port = inner_->port();
}

// The wrapper owns inner_, so whoever passed it in must not delete it.
DetectConnectionHandler::~DetectConnectionHandler() { delete inner_; }

gloox::ConnectionError DetectConnectionHandler::connect() {
  m_state = gloox::StateConnecting;
  gloox::ConnectionError e = inner_->connect();
  // Takes over the inner state, so a failed attempt does not stay marked as connecting.
  m_state = inner_->state();
  return e;
}

gloox::ConnectionError DetectConnectionHandler::recv(int timeout) { return inner_->recv(timeout); }

bool DetectConnectionHandler::send(const std::string& data) {
  if (inner_->send(data)) return true;
  ++failedWrites_;
  return false;
}

gloox::ConnectionError DetectConnectionHandler::receive() { return inner_->receive(); }

void DetectConnectionHandler::disconnect() {
  inner_->disconnect();
  m_state = gloox::StateDisconnected;
}

void DetectConnectionHandler::cleanup() { inner_->cleanup(); }

void DetectConnectionHandler::getStatistics(long int& totalIn, long int& totalOut) {
  inner_->getStatistics(totalIn, totalOut);
}

gloox::ConnectionBase* DetectConnectionHandler::newInstance() const { return nullptr; }

void DetectConnectionHandler::handleReceivedData(const gloox::ConnectionBase*, const std::string& data) {
  ConnectionMgr::Instance().receiveMsgInMonitorInterval.store(true);
  if (m_handler) m_handler->handleReceivedData(this, data);
}

void DetectConnectionHandler::handleConnect(const gloox::ConnectionBase*) {
  m_state = gloox::StateConnected;
  if (m_handler) m_handler->handleConnect(this);
}

void DetectConnectionHandler::handleDisconnect(const gloox::ConnectionBase*, gloox::ConnectionError reason) {
  m_state = gloox::StateDisconnected;
  if (m_handler) m_handler->handleDisconnect(this, reason);
}

}  // namespace KXW::Chat
