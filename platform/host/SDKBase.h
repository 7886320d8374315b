#pragma once
// The plug-in base: each outside kit reaches the game through one plug-in,
// registered with SDKMgr before the first scene loads and driven by it.
#include <cstdint>
#include <string>

namespace KXW {

class SDKMgr;

class SDKBase {
 public:
  virtual ~SDKBase() = default;

  int32_t Order() const { return Order_; }
  const std::string& IdentifyID() const { return IdentifyID_; }

  virtual bool SDKBootstrap() { return true; }
  virtual void SDKInit() {}
  virtual void SDKUpdate() {}
  virtual void SDKRelease() {}
  virtual void SDKAppFocusChange(bool isFocus) { (void)isFocus; }
  virtual void SDKAppPauseChange(bool isPause) { (void)isPause; }

 protected:
  friend class SDKMgr;
  int32_t Order_ = 0;  // lower runs earlier
  std::string IdentifyID_ = "SDKBase";
};

// Inside the engine's editor on Windows or macOS: where the facades answer
// without a kit.
bool SDKInEditor();

}  // namespace KXW
