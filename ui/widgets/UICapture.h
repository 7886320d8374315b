#pragma once
// The screen-capture component's start-up hook, which the UI root's Init calls.
namespace KXW::UI {

class UICapture {
 public:
  // Empty in this build: it exists so that a patch can replace it.
  static void Init();
};

}  // namespace KXW::UI
