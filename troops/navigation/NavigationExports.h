#pragma once

// Exports the navigation types to scripts (once per process).
void ExportNavigation();
