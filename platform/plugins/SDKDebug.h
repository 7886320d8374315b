/*
 * Declares static entry points for crash reporting and the base class that a mode's reporter
 * derives from. Init and the report calls take the mode first and pass their other arguments to
 * the Proxy method of the same name. They share _inst, so Bootstrap has to come before them.
 */
#pragma once
// The crash-report facade: reports go to the proxy of the mode
// (KXW::SDebug::Proxy). Nothing runs in the editor.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "platform/host/ProxyRegistry.h"
#include "platform/host/SDKBase.h"

namespace KXW {

class SDKDebug : public SDKBase {
 public:
  enum class Mode : int32_t { Bugly = 0 };

  static std::shared_ptr<SDKDebug> _inst;
  static void Bootstrap();

  static void Init(Mode mode, const std::string& appid, bool debugMode);
  static void ReportException(Mode mode, const std::string& errName, const std::string& errMsg,
                              const std::string& errStack);
  static void ReportSystemException(Mode mode, const std::exception_ptr& e, const std::string& extraMsg);

  static bool CheckInst();
  static std::string ModeName(Mode mode);
};

namespace SDebug {

// The default methods do nothing, so a reporter overrides just those it supports; a call to one it
// leaves out has no effect.
class Proxy : public ProxyRegistry<Proxy, SDKDebug::Mode> {
 public:
  virtual void Init(const std::string& appid, bool debugMode) { (void)appid, (void)debugMode; }
  virtual void ReportException(const std::string& errName, const std::string& errMsg, const std::string& errStack) {
    (void)errName, (void)errMsg, (void)errStack;
  }
  virtual void ReportSystemException(const std::exception_ptr& e, const std::string& extraMsg) {
    (void)e, (void)extraMsg;
  }

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace SDebug
}  // namespace KXW
