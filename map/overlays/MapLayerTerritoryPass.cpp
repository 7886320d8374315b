// The recalculation pass: one at a time, spread over frames by the routine
// manager. Ownership takes one alliance per frame, tracing one alliance and
// line type per frame, drawing one line per frame.
#include "core/routine/CoroutineMgr.h"
#include "engine/runtime/HostLine.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/LodTerritoryLine.h"
#include "map/overlays/MapLayerTerritory.h"
#include "map/overlays/TerritoryMgr.h"

namespace KXW::Map {

namespace {

// Each unit of the pass's work gets a frame of its own: a routine that
// resumes at the end of the frame in which another unit already ran waits
// for the next one.
engine::Routine NextWorkFrame(const int32_t& lastWorkFrame) {
  while (engine::Time::FrameCount() <= lastWorkFrame) co_yield engine::EndOfFrame();
}

std::shared_ptr<engine::RoutineHandle> Run(engine::Routine r) { return CoroutineMgr::StartCoroutine(std::move(r)); }

}  // namespace

void MapLayerTerritory::NeedDrawUpdate() {
  if (!m_Visible || !m_NeedCalculate || m_isCalculating) return;
  m_NeedCalculate = false;
  // A data change waiting since the last start needs the full pass, even after a width change.
  const bool redrawOnly = m_RedrawOldLineFromLodChange && !sDataChanged;
  sDataChanged = false;
  CoroutineMgr::StartCoroutine(Caluculate(redrawOnly, ++sPass), kPassName);
  m_RedrawOldLineFromLodChange = false;
}

void MapLayerTerritory::CheckOrRedraw() {
  if (m_RedrawOldLineFromLodChange || m_isCalculating) return;
  if (!LodMgr::GetInstance().CheckUpdateLod()) return;
  m_RedrawOldLineFromLodChange = true;
  RequestPass(false);
}

engine::Routine MapLayerTerritory::Caluculate(bool redrawOnly, uint64_t pass) {
  m_isCalculating = true;
  const int32_t startFrame = engine::Time::FrameCount();
  // Lines a stopped pass drew are on the map now: this pass removes those it does not draw again.
  for (const std::string& key : m_TempDrawnLine) m_SuccessDrawnLine.Add(key);
  m_TempDrawnLine.Clear();
  if (!redrawOnly) {
    Clear();
    allTerritoryListToDraw.Clear();
    for (const auto& [id, inner] : allTerritoryList) allTerritoryListToDraw.Set(id, inner);
    co_yield Run(ConvertRectDataToGrid(pass));
    if (pass != sPass) co_return;
    co_yield Run(CaluculateOneTypeLines(LineType::SolidLine, pass));
    if (pass != sPass) co_return;
    co_yield Run(CaluculateOneTypeLines(LineType::DottedLine, pass));
    if (pass != sPass) co_return;
  }
  PassReport report;
  report.redrawOnly = redrawOnly;
  engine::HashSet<int64_t> alliances;
  for (const auto& lines : m_AllLine)
    for (const int64_t& id : lines.Keys()) alliances.Add(id);
  report.alliances = alliances.Count();
  co_yield Run(DrawLine(pass));
  if (pass != sPass) co_return;
  m_isCalculating = false;
  LodMgr::GetInstance().ReSetOldLodWidth();
  report.lines = m_SuccessDrawnLine.Count();
  report.frames = engine::Time::FrameCount() - startFrame + 1;
  if (OnPassEnded) OnPassEnded(report);
}

engine::Routine MapLayerTerritory::ConvertRectDataToGrid(uint64_t pass) {
  // A copy of the entries: the inner maps stay shared, so rectangles stored meanwhile are still taken.
  std::vector<std::shared_ptr<IndexMap>> alliances;
  alliances.reserve(static_cast<size_t>(allTerritoryListToDraw.Count()));
  for (const auto& [id, inner] : allTerritoryListToDraw) alliances.push_back(inner);
  for (const auto& inner : alliances) {
    co_yield NextWorkFrame(sLastWorkFrame);
    if (pass != sPass) co_return;
    for (const Territory& t : inner->Values()) {
      if (t.effectTime > 0) MarkEveryGrid(t, m_AllGrids, LineType::Base);
      ClassifyData(t);
    }
    sLastWorkFrame = engine::Time::FrameCount();
    co_yield engine::EndOfFrame();
    if (pass != sPass) co_return;
  }
}

engine::Routine MapLayerTerritory::CaluculateOneTypeLines(LineType lineType, uint64_t pass) {
  std::vector<int64_t> ids;
  for (const int64_t& id : NeedCalculateData(lineType).Keys()) ids.push_back(id);
  for (int64_t id : ids) {
    co_yield NextWorkFrame(sLastWorkFrame);
    if (pass != sPass) co_return;
    // Gone when the data were cleared meanwhile.
    if (const IndexMap* rects = NeedCalculateData(lineType).Find(id)) {
      CaluculateOneLine(id, *rects, lineType);
      sLastWorkFrame = engine::Time::FrameCount();
    }
    co_yield engine::EndOfFrame();
    if (pass != sPass) co_return;
  }
  NeedCalculateData(lineType).Clear();
}

engine::Routine MapLayerTerritory::DrawLine(uint64_t pass) {
  const int solid = AllLine(LineType::SolidLine).Count();
  const int dotted = AllLine(LineType::DottedLine).Count();
  if (solid > 0) {
    co_yield Run(DoDrawLine(LineType::SolidLine, pass));
    if (pass != sPass) co_return;
  }
  if (dotted > 0) {
    co_yield Run(DoDrawLine(LineType::DottedLine, pass));
    if (pass != sPass) co_return;
  }
  for (const std::string& key : m_SuccessDrawnLine)
    if (!m_TempDrawnLine.Contains(key)) TerritoryMgr::ClearLine(key);
  m_SuccessDrawnLine = m_TempDrawnLine;
  m_TempDrawnLine.Clear();
}

engine::Routine MapLayerTerritory::DoDrawLine(LineType lineType, uint64_t pass) {
  std::vector<std::pair<int64_t, int32_t>> lines;
  for (const auto& [id, numbers] : AllLine(lineType))
    for (const int32_t& number : numbers.Keys()) lines.emplace_back(id, number);
  for (const auto& [id, number] : lines) {
    co_yield NextWorkFrame(sLastWorkFrame);
    if (pass != sPass) co_return;
    const LineMap* numbers = AllLine(lineType).Find(id);
    const Line* line = numbers ? numbers->Find(number) : nullptr;
    if (line) {
      std::vector<engine::Vector2> points;
      points.reserve(line->size() + 2);
      for (const Point& p : *line) points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
      if (!points.empty()) {
        // The drawn line starts and ends in the middle of the closing side, which closes the loop.
        const engine::Vector2 m((points.front().x + points.back().x) * 0.5f,
                                (points.front().y + points.back().y) * 0.5f);
        points.insert(points.begin(), m);
        points.push_back(m);
      }
      const std::string key = LineKey(lineType, id, number);
      TerritoryMgr::ClearLine(key);
      TerritoryMgr::CreateTerritoryLineFast(key, std::move(points), static_cast<float>(static_cast<int32_t>(lineType)),
                                            0.5f, ColorOf(id), lineType);
      m_TempDrawnLine.Add(key);
      sLastWorkFrame = engine::Time::FrameCount();
    }
    co_yield engine::EndOfFrame();
    if (pass != sPass) co_return;
  }
}

void MapLayerTerritory::TracePasses() {
  OnPassEnded = [](const PassReport& r) {
    std::string line = "territory pass ended at frame ";
    line += std::to_string(engine::Time::FrameCount());
    line += r.redrawOnly ? ": redraw only, " : ": full, ";
    line += std::to_string(r.alliances);
    line += " alliances, ";
    line += std::to_string(r.lines);
    line += " lines, ";
    line += std::to_string(r.frames);
    line += " frames";
    engine::HostLine(engine::LogType::Log, line);
    for (engine::SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines()) {
      const LodTerritoryLine* l = o->GetComponent<LodTerritoryLine>();
      std::string entry = "territory   AllLine/";
      entry += o->Name();
      entry += ": ";
      entry += std::to_string(l ? l->PosArray().size() : 0);
      entry += " points";
      engine::HostLine(engine::LogType::Log, entry);
    }
  };
}

}  // namespace KXW::Map
