/*
 * Opens a UDP socket bound to a local port and connected to the configured endpoint. The
 * constructor copies the settings, so later changes to Configured() affect only new handlers. A
 * failed setup is logged and leaves the handler without a socket.
 */
#include "core/log/KDBErrorHandler.h"

#define ASIO_STANDALONE
#include <asio.hpp>

#include <stdexcept>

#include "engine/runtime/Log.h"

namespace KXW::Debugger {

struct KDBErrorHandler::Socket {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
};

KDBErrorHandler::Settings& KDBErrorHandler::Configured() {
  static Settings s;
  return s;
}

KDBErrorHandler::KDBErrorHandler()
    : mLocalPort(Configured().LocalPort), mRemoteIP(Configured().RemoteIP), mRemotePort(Configured().RemotePort) {
  InitUDPClient();
}

// Defaulted here because unique_ptr needs the complete Socket type to delete it.
KDBErrorHandler::~KDBErrorHandler() = default;

void KDBErrorHandler::InitUDPClient() {
  auto s = std::make_unique<Socket>();
  try {
    // Checked before the casts to uint16_t, which would wrap 65537 to 1.
    if (mLocalPort < 0 || mLocalPort > 65535 || mRemotePort < 0 || mRemotePort > 65535) {
      throw std::invalid_argument("port out of range");
    }
    auto remote = asio::ip::make_address(mRemoteIP);
    s->socket.open(remote.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4());
    s->socket.bind({remote.is_v6() ? asio::ip::address(asio::ip::address_v6::any())
                                   : asio::ip::address(asio::ip::address_v4::any()),
                    static_cast<uint16_t>(mLocalPort)});
    s->socket.connect({remote, static_cast<uint16_t>(mRemotePort)});
    // Ownership passes only after every step succeeded, so HasSocket never reports a half-opened
    // socket.
    mClient = std::move(s);
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string("KDBErrorHandler: ") + e.what());
  }
}

bool KDBErrorHandler::HasSocket() const { return mClient != nullptr; }

void KDBErrorHandler::Release() {
  if (!mClient) return;
  asio::error_code ignored;
  mClient->socket.close(ignored);
  mClient.reset();
}

}  // namespace KXW::Debugger
