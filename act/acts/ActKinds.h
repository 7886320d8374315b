#pragma once
// Registers every act kind with the act manager under its type word.

namespace KXW::Act {
void RegisterActKinds();
}
