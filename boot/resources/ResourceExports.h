#pragma once

// Exports the resource facade, the asset handle and the scripts' text asset;
// once per process, before environments are built.
void ExportResources();
