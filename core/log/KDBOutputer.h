#pragma once
// The log fan-out: hands every record to each sink it holds, in slot order,
// on the thread that logged.
#include <atomic>
#include <functional>
#include <memory>

#include "core/log/KDBLogNode.h"

namespace KXW::Debugger {

class KDBWriter;
class KDBWinShell;
class KDBErrorHandler;
class KDBEditorShellLocal;
class KDBOutputToEngineLog;
class KDBOutputToReportTxt;

// What the fan-out needs of the remote debug console, which lives with the transport.
class IRemoteConsoleSink {
 public:
  virtual ~IRemoteConsoleSink() = default;
  virtual void Output(const KDBLogNode& record) = 0;
  virtual void Listen(int port) = 0;
  virtual void Release() = 0;
};

class KDBOutputer {
 public:
  static constexpr int kRemoteConsolePort = 30015;
  using RemoteConsoleFactory = std::function<std::unique_ptr<IRemoteConsoleSink>()>;

  static KDBOutputer& GetInstance();

  // Set once by InitOutputerDecorator; records arriving while it is false are dropped.
  static inline std::atomic<bool> mIsInis{false};

  // The sink slots, in fan-out order. Filled at start-up on the main thread,
  // before mIsInis is set, and only read afterwards.
  std::unique_ptr<KDBWriter> mWriter;
  std::unique_ptr<KDBWinShell> mSheller;
  std::unique_ptr<KDBErrorHandler> mErrorHandler;
  std::unique_ptr<KDBEditorShellLocal> mEditorShellLocal;
  std::unique_ptr<IRemoteConsoleSink> mEditorShellRemote;
  std::unique_ptr<KDBOutputToEngineLog> mToEngineLog;
  std::unique_ptr<KDBOutputToReportTxt> mToReportTxt;

  // The remote console registers how it is made; without one its slot stays empty.
  static void RegisterRemoteConsole(RemoteConsoleFactory factory);

  // With the debug setting on: the daily log file, then the remote console. Marks the fan-out initialised.
  void InitOutputerDecorator();
  void Out(const KDBLogNode& record);
  void OnApplicationPause(bool pause);
  void Quit();

  // Empties every slot and marks the fan-out uninitialised, once records other
  // threads are fanning out have passed.
  static void ResetForTests();

 private:
  KDBOutputer();
  ~KDBOutputer();
};

}  // namespace KXW::Debugger
