-- Alliance territories through the map facade: the colours and rectangles of
-- three alliances (one with a pending rectangle, two of whose cells touch only
-- at a corner, one ring), each pass drawing them over the next frames; at
-- frame 150 the ring loses a side; as the camera rises across line width
-- steps in frames 250 to 280 the lines are drawn again. `--map-trace` logs each pass.
local OverlayMap = require("OverlayMap")
local TerritoryMapSample = {}

local frame = 0
local ok = false

-- A rectangle in map units (sizes in thousandths, as the server sends them).
local function rect(id, index, x, y, w, h, effect)
  MapMgr.SubmitTerritoryRect(id, index, x, y, w * 1000, h * 1000, 0, effect)
end

function TerritoryMapSample.Start()
  ok = OverlayMap.Load()
  if not ok then return end
  MapMgr.SubmitTerritoryGroup(11, 0.9, 0.2, 0.2, 1)
  MapMgr.SubmitTerritoryGroup(22, 0.2, 0.5, 1, 1)
  MapMgr.SubmitTerritoryGroup(33, 0.1, 0.8, 0.3, 1)
  -- Alliance 11: a block in effect and a pending rectangle beside it (dotted).
  rect(11, 1, 800, 800, 60, 40, 100)
  rect(11, 2, 860, 800, 40, 40, 0)
  -- Alliance 22: two blocks touching only at a corner: two loops.
  rect(22, 1, 950, 800, 30, 30, 100)
  rect(22, 2, 980, 830, 30, 30, 100)
  -- Alliance 33: a ring of four sides round a hole.
  rect(33, 1, 800, 900, 100, 20, 100)
  rect(33, 2, 800, 980, 100, 20, 100)
  rect(33, 3, 800, 920, 20, 60, 100)
  rect(33, 4, 880, 920, 20, 60, 100)
  if OverlayMap.Owned() then
    MapMgr.SetLookAtPosition(900, 900, 100)
    MapMgr.SetZoom(MapMgr.CalculateCameraZoom(100))
  end
  print(string.format("TerritoryMapSample: 3 alliances submitted; 11 owns (805, 805): %s, (865, 805): %s",
    tostring(MapMgr.IsInTerritory(11, 805, 805)), tostring(MapMgr.IsInTerritory(11, 865, 805))))
end

function TerritoryMapSample.LateUpdate()
  if not ok then return end
  frame = frame + 1
  if frame == 120 then
    print(string.format("TerritoryMapSample: 11 owns (805, 805): %s", tostring(MapMgr.IsInTerritory(11, 805, 805))))
  elseif frame == 150 then
    MapMgr.RemoveTerritoryRect(33, 4)
    print("TerritoryMapSample: the ring loses its east side")
  elseif frame >= 250 and frame <= 280 then
    -- Rising over 30 frames: the line width grows by whole steps, and each step redraws the lines.
    local height = 60 + (frame - 250) * 140 / 30
    local x, _, z = MapMgr.GetLookAtPositionXYZ()
    MapMgr.SetLookAtPosition(x, z, height)
    MapMgr.SetZoom(MapMgr.CalculateCameraZoom(height))
    if frame == 250 then print("TerritoryMapSample: the camera rises across line width steps") end
  end
end

return TerritoryMapSample
