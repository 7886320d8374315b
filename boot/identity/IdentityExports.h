#pragma once

// Exports the application identity and the build channel to scripts; once per
// process, before environments are built.
void ExportIdentity();
