#pragma once
// The troops on the runner's map pictures: each troop's route, its march root
// and its units.
#include "map/camera/facade/MapTrace.h"

void PaintTroops(const KXW::Map::MapTrace::Canvas& canvas);
