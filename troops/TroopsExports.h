#pragma once

// The troops' components, assets and script exports (once per process).
void RegisterTroopsTypes();
void ExportTroops();
