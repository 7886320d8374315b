-- The world map: the facade makes the map root, loads the sample map with
-- the game layers and logs zoom changes; each late frame pans the look-at
-- across the map for a few hundred frames and runs the map's frame.
local MapSample = {}

local start = { x = 600, z = 600 }
local loaded = false

function MapSample.Start()
  MapMgr.Init()
  loaded = MapMgr.LoadMap("Assets/Res/Map/MapData/mapData.bytes", start.x, start.z)
  local w, h = MapMgr.GetMapSize()
  print(string.format("MapSample: loaded %s, map %g x %g, zoom %.2f, camera height %.1f", tostring(loaded), w, h,
    MapMgr.GetZoom(), MapMgr.GetMapCameraHeight()))
  local layers = {}
  for _, name in ipairs({ "LayerGround", "LayerFront", "LayerCity", "LayerEntity", "LayerCloud", "LayerFreeObject",
    "LayerTerritory" }) do
    layers[#layers + 1] = string.format("%s(LOD %d)", name, MapMgr.GetMapLayerCurrentLOD(name))
  end
  print("MapSample: layers " .. table.concat(layers, " "))
  -- Every zoom change is an event; the log shows the first and each whole level crossed.
  local events, level = 0, nil
  MapMgr.ZoomChangeEvent:Add(function(zoom)
    events = events + 1
    local whole = math.floor(zoom)
    if whole ~= level then
      level = whole
      print(string.format("MapSample: zoom event %d: %.2f", events, zoom))
    end
  end)
end

function MapSample.LateUpdate(frame)
  if not loaded then return end
  if frame <= 300 then
    -- Along x and back, rising and falling between two heights.
    local t = frame / 300
    local x = start.x + 400 * math.sin(t * math.pi * 2)
    local z = start.z + 150 * math.sin(t * math.pi)
    local height = 80 + 90 * math.sin(t * math.pi)
    MapMgr.SetLookAtPosition(x, z, height)
    MapMgr.SetZoom(MapMgr.CalculateCameraZoom(height))
  end
  MapMgr.LateUpdate()
  if frame % 100 == 0 then
    local x, y, z = MapMgr.GetLookAtPositionXYZ()
    print(string.format("MapSample: frame %d look-at (%.0f, %.0f), zoom %.2f", frame, x, z, MapMgr.GetZoom()))
  end
end

return MapSample
