-- The map the overlay samples draw on: the one already loaded (the map
-- sample's), else the bare Assets/Res/Map/MapData/overlays.bytes (1800 x 1800,
-- no object layers), loaded here, whose frame is then run from the root
-- script's late update.
local OverlayMap = {}

local loaded = false

function OverlayMap.Load()
  if loaded or MapMgr.IsLoaded() then return MapMgr.IsLoaded() end
  MapMgr.Init()
  loaded = MapMgr.LoadMap("Assets/Res/Map/MapData/overlays.bytes", 900, 900)
  print(string.format("OverlayMap: loaded %s, zoom %.2f", tostring(loaded), MapMgr.GetZoom()))
  return loaded
end

-- Whether this module loaded the map (and so drives its frame and camera).
function OverlayMap.Owned() return loaded end

function OverlayMap.LateUpdate()
  if loaded then MapMgr.LateUpdate() end
end

return OverlayMap
