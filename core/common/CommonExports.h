#pragma once

namespace KXW {

// Exports KXW.Common, its stream and XML writer types, TextAssetHelper and
// ABTextAsset to scripts; once per process, before environments are built.
// A start-up hook queues it with the binder before the first scene loads.
void ExportCommon();

// The text-asset types alone (engine.TextAsset, ABTextAsset, TextAssetHelper), for
// the areas that hand text assets to scripts; once per process.
void ExportTextAssets();

}  // namespace KXW
