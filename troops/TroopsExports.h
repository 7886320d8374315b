#pragma once

// The troops' components and assets.
void RegisterTroopsTypes();
