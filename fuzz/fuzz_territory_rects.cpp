// Any bytes as territory rectangles and cell sizes through the territory
// layer: two bytes of cell size, then records of 12 bytes (alliance id,
// index, x and y as signed 16-bit, width and height in thousandths, effect
// time; a flag byte pushes x next to the int32 limit or changes the cell size
// mid-way). A whole recalculation pass runs over stepped frames, with hit
// tests between them; every pass must end, and every traced loop must close
// and use each border edge of its alliance's cells exactly once.
// No line template here, so drawing only logs.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/routine/CoroutineMgr.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/MapLayerTerritory.h"

namespace {

using T = KXW::Map::MapLayerTerritory;
using LineType = T::LineType;

engine::Player* player = nullptr;

template <class V>
V Read(const uint8_t*& p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

// Each shortened loop, expanded back into cell sides, against the cells of its alliance and type.
void CheckLoops(LineType type) {
  for (const auto& [id, lines] : T::AllLine(type)) {
    T::GridMap cells;
    if (const auto* rects = T::allTerritoryList.Find(id)) {
      for (const T::Territory& t : (*rects)->Values()) {
        if ((type == LineType::SolidLine && t.effectTime >= 1) || (type == LineType::DottedLine && t.effectTime == 0))
          T::MarkEveryGrid(t, cells, type);
      }
    }
    T::TraceCells(cells);  // sets each cell's border edges
    T::LineMap expanded;
    for (const auto& [number, line] : lines) {
      T::Line& out = expanded[number];
      for (size_t i = 0; i < line.size(); ++i) {
        const T::Point a = line[i], b = line[(i + 1) % line.size()];
        if (a.x != b.x && a.y != b.y) __builtin_trap();  // not closed along the cell sides
        const int32_t step = a.x != b.x ? T::m_GridWidth : T::m_GridHeight;
        const int64_t length = static_cast<int64_t>(b.x) - a.x + b.y - a.y;
        if (length % step != 0) __builtin_trap();
        const int32_t dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
        for (T::Point p = a; p != b; p = T::Point(p.x + dx * step, p.y + dy * step)) out.push_back(p);
      }
    }
    if (!T::LoopsAreSound(cells, expanded)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEcho(false);
  engine::Log::SetLevel(-1);
  engine::Clock::SetManual(true);
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Fuzz", {}, false), true);
  engine::SceneObject* routines = engine::SceneObject::Create("CoroutineMgr");
  routines->AddComponent<CoroutineMgr>();
  engine::SceneManager::DontDestroyOnLoad(routines);
  player = new engine::Player();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  T::ResetForTests();
  // Cells of 8 to 63 units keep one pass within a few thousand frames.
  T::SetRectangleWidthHeight(8 + data[0] % 56, 8 + data[1] % 56);
  T layer("LayerTerritory", nullptr);
  const uint8_t* p = data + 2;
  const uint8_t* end = data + size;
  int records = 0;
  while (end - p >= 12 && records++ < 48) {
    const int64_t id = Read<int8_t>(p) % 9;
    const int32_t index = Read<int8_t>(p);
    int32_t x = Read<int16_t>(p);
    const int32_t y = Read<int16_t>(p);
    const int32_t w = Read<uint16_t>(p) * 16;  // up to about 1000 units
    const int32_t h = Read<uint16_t>(p) * 16;
    const int64_t effect = Read<int8_t>(p) % 4;
    const uint8_t flags = Read<uint8_t>(p);
    if (flags & 1) x = INT32_MAX - (x & 0xFFFF);
    if (flags & 2) T::SetRectangleWidthHeight(flags >> 4, 8 + (flags >> 2) % 56);  // may be refused
    if (flags & 4) layer.RemoveRect(id, index);
    else layer.SubmitRect(id, index, x, y, w, h, 0, effect);
  }
  int frames = 0;
  for (; (T::m_isCalculating || T::m_NeedCalculate) && frames < 200000; ++frames) {
    layer.Update();
    player->Step(1.0 / 30);
    T::IsInTerritory(1 + frames % 8, engine::Vector2(static_cast<float>(frames % 1900), static_cast<float>(frames % 37) * 50));
  }
  if (T::m_isCalculating || T::m_NeedCalculate) __builtin_trap();  // the pass never ended
  // The pass traced with the last cell size; the check uses it too.
  CheckLoops(LineType::SolidLine);
  CheckLoops(LineType::DottedLine);
  T::ResetForTests();
  return 0;
}
