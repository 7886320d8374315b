-- The world map: the facade makes the map root and loads the sample map with
-- the game layers; the camera manager's move listener moves the map, and the
-- tap and long-tap gestures of the scripted touches are logged. Each late
-- frame runs the input manager's step, then the map's frame.
local MapSample = {}

local start = { x = 600, z = 600 }
local loaded = false

local stateNames = {}
for _, name in ipairs({ "Invalid", "Starting", "Running", "Ending", "Cancelled" }) do
  stateNames[GestureState[name]] = name
end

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
  -- Layers made at run time take fresh negative ids; both start empty.
  if loaded then
    local map = Map.currentMap
    local railway = map:CreateRailwayLayer("SampleRailway", 1200, 1200, 7, 2400, 40, 8, 600, 0, 600, 0)
    local border = map:CreateCircleBorderLayer("SampleBorder", 1200, 1200, 0)
    print(string.format("MapSample: railway layer %s (id %d), circle border layer %s (id %d)", railway.name, railway.id,
      border.name, border.id))
  end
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
  -- The camera actions move the camera only through this listener.
  MapCameraMgr.SetCameraPositionChangingListener(function(x, y, z, height, zoom)
    MapMgr.SetLookAtPosition(x, z, height)
    MapMgr.SetZoom(zoom)
  end)
  print(string.format("MapSample: camera heights %.0f to %.0f, world minimum %.0f", MapCameraMgr.GetCameraHeight("min"),
    MapCameraMgr.GetCameraHeight("max"), MapCameraMgr.GetCameraHeight("world_min")))
  MapCameraMgr.RegisterTapGestureCallback(function(g)
    local x, y = g:position()
    print(string.format("MapSample: tap %s at (%.0f, %.0f)", stateNames[g.state], x, y))
  end)
  GestureManager.RegisterGestureListener(GestureType.LongTap, function(g)
    if g.state == GestureState.Starting then
      local x, _, z = g:worldPosition()
      print(string.format("MapSample: long tap at (%.1f, %.1f)", x, z))
    end
  end)
end

function MapSample.LateUpdate(frame)
  if not loaded then return end
  KXW.InputMgr.Update()
  MapMgr.LateUpdate()
  if frame % 100 == 0 then
    local x, y, z = MapMgr.GetLookAtPositionXYZ()
    print(string.format("MapSample: frame %d look-at (%.0f, %.0f), zoom %.2f", frame, x, z, MapMgr.GetZoom()))
  end
end

return MapSample
