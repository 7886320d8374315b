#pragma once

namespace KXW {

// The UI framework's components join the component factory with their described fields.
void RegisterUiFrameworkTypes();
// The rich text, emoji manager and graphic, and the sprite asset kind (RichTextExports.cpp).
void RegisterRichTextTypes();
void ExportRichText();

}  // namespace KXW
