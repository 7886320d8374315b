#pragma once

namespace KXW {

// Exports the framework components (Delay, DelayActivate, DelayDestory,
// DelayShow, Move), LogicPos, Bezier, GlobalDef, P and SceneObjectExtension
// to scripts; once per process. A start-up hook queues it with the binder
// before the first scene loads.
void ExportComponents();

}  // namespace KXW
