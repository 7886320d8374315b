#pragma once
// The UDP error sink: holds a socket towards a configured endpoint and sends
// nothing. ErrorNode and ErrorData are its report format.
#include <cstdint>
#include <memory>
#include <string>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

struct ErrorNode {
  std::string Message;
  std::string StackTrace;
  int64_t Time = 0;  // ticks
};

struct ErrorData {
  std::string IP;
  ErrorNode Error;
};

class KDBErrorHandler {
 public:
  // The endpoint is a setting; these are its defaults.
  struct Settings {
    int LocalPort = 6600;
    std::string RemoteIP = "127.0.0.1";
    int RemotePort = 8001;
  };
  static Settings& Configured();

  KDBErrorHandler();
  ~KDBErrorHandler();

  void Output(const KDBLogNode&) {}
  void Release();
  bool HasSocket() const;

  int mLocalPort;
  std::string mRemoteIP;
  int mRemotePort;

 private:
  void InitUDPClient();
  struct Socket;
  std::unique_ptr<Socket> mClient;
};

}  // namespace KXW::Debugger
