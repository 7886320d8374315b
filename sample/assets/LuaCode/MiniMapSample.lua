-- The mini-map and the zoom switches over the sample map: a panel in the
-- top-right corner whose picture shows the whole 1200 x 1200 map, two cities
-- and a pulsing fight marked on it and the camera's view outlined; a tap on it
-- (sample/input/minimap_tap.json) moves the camera there at once. The zoom
-- switch asset has one switch, "Sample", over the zooms 0.8 and 1.5: each level
-- change goes to EventMgr.FireEvent (the root script prints it) and to the
-- switch's ChangeEvent, logged here with the zoom. No level is computed at the
-- start: the switch stands at 0 until the first zoom change.
local MiniMapSample = {}

local mini, last = nil, nil

local function log(fmt, ...)
  print(string.format("MiniMapSample: " .. fmt, ...))
end

function MiniMapSample.Start()
  if not MapMgr.IsLoaded() then return end
  -- The camera-view component on the map camera keeps the view's ground corners that the outline shows.
  MapMgr.CreateDebugCamera()
  local switches = LodLayerMgr.Create("Assets/Res/Map/ZoomSwitches.prefab")
  if switches then
    switches.ChangeEvent:Add(function(type, level)
      log("frame %d: %s level %d at zoom %.2f", engine.Time.FrameCount, type, level, MapMgr.GetZoom())
    end)
    log("zoom switches made, %s at level %d, zoom %.2f", switches.lodList[1].Name,
      switches:GetCurLod(switches.lodList[1].Name), MapMgr.GetZoom())
  end
  local panel = KXW.UIMgr.Load("MiniMapPanel", "MiniMapPanel")
  panel:SetActive(true)
  mini = KXW.UIMgr.GetChildByPath(panel, "MiniMap"):GetComponent("MiniMap")
  mini:SetElement(1, 600, 600)
  mini:SetElement(1, 250, 950)
  mini:SetElement(2, 900, 300)
  log("mini-map of %g x %g with 3 markers", mini.m_MapWidth, mini.m_MapHeight)
end

function MiniMapSample.LateUpdate()
  if not mini then return end
  local x, _, z = MapMgr.GetLookAtPositionXYZ()
  if last and math.abs(x - last.x) + math.abs(z - last.z) > 50 then
    log("frame %d: the look-at jumped from (%.0f, %.0f) to (%.0f, %.0f)", engine.Time.FrameCount, last.x, last.z, x, z)
  end
  last = { x = x, z = z }
end

return MiniMapSample
