#pragma once

namespace KXW {

// Registers Delay, DelayActivate, DelayDestory, DelayShow and Move with their
// editor-set fields, so scene descriptions can carry them. Runs by itself
// before the first scene loads; calling it again changes nothing.
void RegisterFrameworkComponents();

}  // namespace KXW
