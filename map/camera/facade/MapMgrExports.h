#pragma once

// Exports the map facade (KXW.Map.MapMgr and KXW.Map.RawMapMgr, also as the globals MapMgr and RawMapMgr); once
// per process.
void ExportMapFacade();
