#pragma once
// The tool's command layer: owns the server, drains the received frames once
// per frame on the main thread and runs each as a "$" command.
#include <memory>
#include <span>
#include <string>

#include "devtools/assets_replace/NetPacker.h"

namespace KXW::AssetsReplace {

class Server;

class ARShell {
 public:
  // Settings: the port, and the address listened on (loopback unless set:
  // the server takes files from whoever connects).
  static inline int NetServerPort = 16386;
  static inline std::string ListenAddress = "127.0.0.1";

  // Throws std::system_error when the port cannot be bound.
  static void Init();
  static void Update();
  static void Release();
  static bool IsServerReady() { return ready_; }
  // The listening port while ready, else 0.
  static int ServerPort();

  static bool OnRecvData(std::span<const uint8_t> bytes);
  static void DoCommand(std::span<const uint8_t> bytes);

  static void SendCommand(std::span<const uint8_t> bytes);
  static void CommandOut(const std::string& text);
  static void Log(const std::string& text);
  static void Warning(const std::string& text);
  static void Error(const std::string& text);
  static Bytes MakeFileSendCommand(const std::string& name, std::span<const uint8_t> content);

 private:
  static void StoreFile(std::span<const uint8_t> bytes);
  static void SetMatchList(std::span<const uint8_t> bytes);
  static void SendBack(std::span<const uint8_t> bytes);

  static inline std::shared_ptr<Server> mServer;
  static inline bool ready_ = false;
};

}  // namespace KXW::AssetsReplace
