-- The world map: the facade makes the map root and loads the sample map with
-- the game layers; the camera manager's move listener moves the map and logs
-- where the camera went, the tap and long-tap gestures are logged, and a
-- scripted camera move logs its arrival. Touches drive the drag, glide and
-- pinch; from frame 250 the mouse is the map's touch source, so the wheel zooms.
-- An NPC stands at the look-at from frame 100 to frame 200. From frame 120 the
-- camera rises to the ground's far LODs, where terrain blocks stand in for the
-- tiles, and comes back at about frame 226; the ground's "_Tiling" follows the zoom.
local MapSample = {}

local start = { x = 600, z = 600 }
local loaded = false
local wheelFrom, moveAt = 250, 330
local simulator = nil
local moved = false
-- Rises to far LOD 2, then 3, then back to the start height; each move starts 10 frames after the last arrived.
local rises, nextRise, riseAt = { 300, 700, 60 }, 1, 120
local groundMaterial, lastTiling, lastGroundLOD = nil, nil, nil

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
  -- The ground plane repeats its texture by camera height (MapGroundLOD); it and its skirt share one material.
  if loaded then
    local ground = ResourceMgr.LoadSceneObject("Assets/Res/Map/Ground.prefab")
    groundMaterial = ResourceMgr.LoadMaterial("Assets/Res/Map/Materials/ground.mat")
    for _, part in ipairs({ "Plane", "Skirt" }) do
      KXW.Common.FindObjInChild(ground, part):GetComponent("engine.MeshRenderer").sharedMaterial = groundMaterial
    end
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
  -- The camera actions move the camera only through this listener; it logs at most every 10 frames.
  local lastLog = -10
  MapCameraMgr.SetCameraPositionChangingListener(function(x, y, z, height, zoom)
    MapMgr.SetLookAtPosition(x, z, height)
    MapMgr.SetZoom(zoom)
    local frame = engine.Time.FrameCount
    if frame - lastLog >= 10 then
      lastLog = frame
      print(string.format("MapSample: camera at frame %d: look-at (%.1f, %.1f), height %.1f, zoom %.2f", frame, x, z,
        height, zoom))
    end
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
  local now = engine.Time.FrameCount
  if not simulator and now >= wheelFrom then
    simulator = InputSimulator.New()
    RawMapMgr.Init(simulator)
    print("MapSample: the mouse is the map's touch source from frame " .. now)
  end
  if not moved and now >= moveAt then
    moved = true
    local zoom = MapCameraMgr.GetCameraZoom("troop")
    print(string.format("MapSample: moving the camera to (650, 700) at zoom %.2f", zoom))
    MapCameraMgr.MoveCameraToTarget(650, 700, zoom, 1.5, 1.0, function()
      local x, _, z = MapMgr.GetLookAtPositionXYZ()
      print(string.format("MapSample: the camera arrived at (%.1f, %.1f), height %.1f, zoom %.2f", x, z,
        MapMgr.GetMapCameraHeight(), MapMgr.GetZoom()))
    end)
  end
  local height = riseAt and now >= riseAt and rises[nextRise]
  if height then
    riseAt = nil
    print(string.format("MapSample: the camera goes to height %.0f (zoom %.2f)", height, MapMgr.CalculateCameraZoom(height)))
    MapCameraMgr.MoveCameraToTarget(600, 600, MapMgr.CalculateCameraZoom(height), 0.5, 0.5, function()
      nextRise = nextRise + 1
      riseAt = engine.Time.FrameCount + 10
    end)
  end
  KXW.InputMgr.Update()
  if simulator then simulator:FeedMouse() end
  MapMgr.LateUpdate()
  -- The ground: far blocks from LOD 2 on, and the tiling its material was given for the zoom.
  local groundLOD = MapMgr.GetMapLayerCurrentLOD("LayerGround")
  if groundLOD ~= lastGroundLOD then
    lastGroundLOD = groundLOD
    print(string.format("MapSample: frame %d ground LOD %d: %s", now, groundLOD, groundLOD >= 2 and "far terrain blocks" or "tiles"))
  end
  local tiling = groundMaterial and groundMaterial:GetFloat("_Tiling")
  if tiling and (not lastTiling or math.abs(tiling - lastTiling) >= 3) then
    lastTiling = tiling
    print(string.format("MapSample: frame %d ground _Tiling %.2f at camera height %.0f", now, tiling, MapMgr.GetMapCameraHeight()))
  end
  -- An NPC at the look-at hides the front decorations under its circle; a hundred frames later it goes.
  if frame == 100 or frame == 200 then
    local x, y, z = MapMgr.GetLookAtPositionXYZ()
    NPCHideTest.Test(x, y, z)
    print(string.format("MapSample: frame %d NPC %s at (%.0f, %.0f)", frame, frame == 100 and "shown" or "withdrawn", x, z))
  end
  if frame % 100 == 0 then
    local x, y, z = MapMgr.GetLookAtPositionXYZ()
    print(string.format("MapSample: frame %d look-at (%.0f, %.0f), zoom %.2f", frame, x, z, MapMgr.GetZoom()))
  end
end

return MapSample
