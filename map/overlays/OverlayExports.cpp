/*
 * Makes the march lines, territory tiles and fog callable from Lua. Mostly it binds members
 * directly; small lambdas stand in where a Lua value has another shape, such as points, which come
 * as nested number tables and are turned into vectors on the way in and back into tables on the
 * way out. March lines made by scripts are held by shared pointers, while the territory manager is
 * reached through static functions and fields. The constant at the end hands the binding function
 * to the engine's Lua layer.
 */
#include "map/overlays/OverlayExports.h"

#include <lua.hpp>

#include <tuple>
#include <stdexcept>

#include "engine/lua/Class.h"
#include "map/overlays/DenseFog.h"
#include "map/overlays/FogMgr.h"
#include "map/overlays/MarchLine.h"
#include "map/overlays/TerritoryMgr.h"

namespace {

using Points = std::vector<std::vector<float>>;

// A table of {x, y, z} tables; a missing coordinate reads 0.
std::vector<engine::Vector3> ToVectors(const Points& points) {
  // {10} becomes (10, 0, 0) and an empty table the origin; numbers after the third are ignored,
  // and the order and count of the points are kept.
  std::vector<engine::Vector3> out;
  out.reserve(points.size());
  for (const auto& p : points)
    out.emplace_back(p.size() > 0 ? p[0] : 0.0f, p.size() > 1 ? p[1] : 0.0f, p.size() > 2 ? p[2] : 0.0f);
  return out;
}

// Builds new tables, so a script that edits what line.points returned changes its own copy and not
// the line; RebuildMesh is the way to give it other points.
Points FromVectors(const std::vector<engine::Vector3>& points) {
  Points out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x, p.y, p.z});
  return out;
}

void ExportMapOverlays() {
  using engine::lua::Class;
  using KXW::Map::MarchLine;
  // A colour takes four arguments in Lua, so New gets eleven values for these eight parameters, as
  // in New("9", path, mat, 1, 0, 0, 1, points, 0.5, 1, 1).
  Class<MarchLine>("KXW.Map.MarchLine")
      .Factory([](std::string id, const std::string& assetsPath, std::shared_ptr<engine::Material> mat,
                  engine::Color color, const Points& points, float speedU, float speedV, float lineWidth) {
        return std::make_shared<MarchLine>(std::move(id), assetsPath, std::move(mat), color, ToVectors(points),
                                           speedU, speedV, lineWidth);
      })
      .Method("Create",
              [](MarchLine& m, std::shared_ptr<engine::Material> mat, engine::Color color, const Points& points,
                 float speedU, float speedV, float lineW) {
                auto v = ToVectors(points);
                m.Create(std::move(mat), color, v, speedU, speedV, lineW);
              })
      .Method("OnDestroy", &MarchLine::OnDestroy)
      .Method("SetStartPointActive", &MarchLine::SetStartPointActive)
      .Method("SetEndPointActive", &MarchLine::SetEndPointActive)
      .Method("RebuildMesh", [](MarchLine& m, const Points& pts,
                                engine::Color color) { m.RebuildMesh(ToVectors(pts), color); })
      .Property(
          "marchedPercent",
          [](const MarchLine&) -> float { throw std::runtime_error("MarchLine.marchedPercent is write-only"); },
          [](MarchLine& m, float v) { m.SetMarchedPercent(v); })
      .Property("id", [](const MarchLine& m) { return m.id(); })
      .Property("PathLength", [](const MarchLine& m) { return m.PathLength; })
      .Property("points", [](const MarchLine& m) { return FromVectors(m.points()); })
      .Property("sceneObject", &MarchLine::sceneObject);

  // Scripts pass nine numbers for the six parameters, the colour taking the second to the fifth.
  Class<TerritoryTile>("TerritoryTile")
      .Constructor<int32_t, engine::Color, int32_t, int32_t, int32_t, int32_t>()
      .Field("AllianceId", &TerritoryTile::AllianceId)
      // A colour is four values, so scripts call it: r, g, b, a = tile:Color().
      .Method("Color", [](const TerritoryTile& t) { return t.Color; })
      .Method("SetColor", [](TerritoryTile& t, engine::Color c) { t.Color = c; })
      .Field("StartPosX", &TerritoryTile::StartPosX)
      .Field("StartPosY", &TerritoryTile::StartPosY)
      .Field("EndPosX", &TerritoryTile::EndPosX)
      .Field("EndPosY", &TerritoryTile::EndPosY);
  // The grid sizes and CheckDis are bound by address, so a script that assigns them changes the
  // values the C++ code uses.
  Class<TerritoryMgr>("TerritoryMgr")
      .StaticField("GridSizeX", &TerritoryMgr::GridSizeX)
      .StaticField("GridSizeY", &TerritoryMgr::GridSizeY)
      .StaticField("CheckDis", &TerritoryMgr::CheckDis)
      .Static("UpdateTerritory", &TerritoryMgr::UpdateTerritory)
      .Static("CreateTerritoryLine",
              [](const std::vector<std::shared_ptr<TerritoryTile>>& tiles, float textureStep, float width) {
                // The tiles are copied out of the script's shared objects, so the manager works on
                // plain values; a null entry is skipped, and the list then holds fewer tiles than
                // the script passed.
                std::vector<TerritoryTile> list;
                list.reserve(tiles.size());
                for (const auto& t : tiles)
                  if (t) list.push_back(*t);
                TerritoryMgr::CreateTerritoryLine(list, textureStep, width);
              })
      .Static("SetGridSize", &TerritoryMgr::SetGridSize)
      .Static("EnableTerritoryLine", &TerritoryMgr::EnableTerritoryLine)
      .Static("EnableStrategicLine", &TerritoryMgr::EnableStrategicLine);
  // IsInFog has three forms, told apart by their arguments: (index, flag), (x, y, flag) and (x,
  // z). The flag must therefore be a real boolean, since two numbers mean x and z.
  Class<DenseFog>(DenseFog::kTypeName)
      .Method("SetMaskTextureScale", &DenseFog::SetMaskTextureScale)
      .Property("mMaskScale", &DenseFog::mMaskScale)
      .Method("Init", &DenseFog::Init)
      .Method("Refresh", &DenseFog::Refresh)
      .Method("SetPixelsState", &DenseFog::SetPixelsState)
      .Method("IsInFog", [](const DenseFog& f, int index, bool outState) { return f.IsInFog(index, outState); })
      .Method("IsInFog", [](const DenseFog& f, int x, int y, bool outState) { return f.IsInFog(x, y, outState); })
      .Method("IsInFog", [](const DenseFog& f, int x, int z) { return f.IsInFog(x, z); })
      .Method("ApplyBlink", &DenseFog::ApplyBlink)
      .Method("ApplyView", &DenseFog::ApplyView)
      .Method("View", &DenseFog::View)
      .Method("Apply", &DenseFog::Apply)
      .Field("Tile", &DenseFog::Tile)
      .Field("Size", &DenseFog::Size)
      .Field("FixPix", &DenseFog::FixPix)
      .ReadOnlyField("isInit", &DenseFog::isInit);
  // Out values come back as extra results: ok, tx, tz = fog:GetCanSearchTile(x, z).
  Class<FogMgr>(FogMgr::kTypeName)
      .Method("Init", &FogMgr::Init)
      .Method("Refresh", &FogMgr::Refresh)
      .Method("TurnOn", &FogMgr::TurnOn)
      .Method("TurnOff", &FogMgr::TurnOff)
      .Method("TurnOnByPos", &FogMgr::TurnOnByPos)
      .Method("TurnOffByPos", &FogMgr::TurnOffByPos)
      .Method("HighLight", &FogMgr::HighLight)
      .Method("HighLightByPos", &FogMgr::HighLightByPos)
      .Method("CloseHighLight", &FogMgr::CloseHighLight)
      .Method("IsInFog", &FogMgr::IsInFog)
      .Method("CanConnected", &FogMgr::CanConnected)
      .Method("CanConnectedByPos", &FogMgr::CanConnectedByPos)
      .Method("GetCanSearchTile",
              [](const FogMgr& f, float x, float z) {
                // Both start at 0 so that the script gets defined numbers even if the search fails
                // without setting them.
                int tx = 0, tz = 0;
                const bool found = f.GetCanSearchTile(x, z, tx, tz);
                return std::make_tuple(found, tx, tz);
              })
      .Method("GetSearchTile", [](const FogMgr& f, int x, int z, lua_State* L) { return f.GetSearchTile(x, z, L); })
      .Property("mFog", [](const FogMgr& f) { return f.mFog.Get(); });
}
const engine::lua::Exports kOverlayExports(&ExportMapOverlays);
}  // namespace

