#include "ui/widgets/UICapture.h"

#include "engine/patch/PatchRegistry.h"

namespace KXW::UI {

void UICapture::Init() { engine::patch::PatchRegistry::Run("KXW.UI.UICapture.Init"); }

}  // namespace KXW::UI
