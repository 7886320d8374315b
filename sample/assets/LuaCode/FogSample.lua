-- The fog of war over the loaded map: FogMgr and DenseFog on the map root's
-- "FogOfWar" object, the state a word array of the map's tiles of 9, the
-- area round the start opened and saved, a block highlighted, and the answers
-- of CanConnected, GetCanSearchTile and GetSearchTile. Map taps go through
-- MapMgr.MapOnTap, which stops at the first collider on the ray: with the
-- ambience sample's NPC region planes standing over the whole map, that is a
-- region plane. Each tap prints whether the ground under it is fogged; the
-- ground under screen point (1000, 150) at start is opened too and the beacon
-- stands there, so fog_taps.json's first tap (before the camera moves) lands
-- on open ground and its second on fog.
local OverlayMap = require("OverlayMap")
local FogSample = {}

local fog, state = nil, nil

local function rowText(row)
  local t = {}
  for i = 1, #row do t[i] = row[i] and "o" or "#" end
  return table.concat(t)
end

local function bits(w)
  local n = 0
  while w ~= 0 do
    w = w & (w - 1)
    n = n + 1
  end
  return n
end

function FogSample.Start()
  if not OverlayMap.Load() then return end
  local ob = engine.SceneObject.Find("FogOfWar")
  if not ob then
    print("FogSample: no FogOfWar object under the map root")
    return
  end
  fog = ob:GetComponent("FogMgr")
  fog.mFog:SetMaskTextureScale(2)
  local size = MapMgr.GetMapSize()
  local tiles = math.floor(size) // 9
  state = engine.WordArray.New((tiles * tiles + 63) // 64)
  if not fog:Init(math.floor(size), 9, state, 5) then return end
  -- 40 units round the start open, saved into the words; a block of 3 x 3 tiles beside it highlighted.
  local x, _, z = MapMgr.GetLookAtPositionXYZ()
  local cx, cz = math.floor(x) // 9, math.floor(z) // 9
  fog:TurnOnByPos(x, z, 40, true, true)
  fog:HighLight(cx + 4, cz, 2)
  local saved = 0
  for i = 1, #state do saved = saved + bits(state[i]) end
  print(string.format("FogSample: %d of %d tiles open in %d words; (%d, %d) fogged: %s, (0, 0): %s", saved,
    tiles * tiles, #state, cx, cz, tostring(fog:IsInFog(cx, cz)), tostring(fog:IsInFog(0, 0))))
  print(string.format("FogSample: CanConnected (%d, %d) -> (%d, %d): %s, -> (%d, %d): %s", cx, cz, cx + 1, cz + 2,
    tostring(fog:CanConnected(cx, cz, cx + 1, cz + 2)), cx + 30, cz + 30, tostring(fog:CanConnected(cx, cz, cx + 30, cz + 30))))
  local found, tx, tz = fog:GetCanSearchTile(x, z)
  print(string.format("FogSample: GetCanSearchTile from (%.0f, %.0f): %s at (%d, %d)", x, z, tostring(found), tx, tz))
  local block = fog:GetSearchTile(cx + 2, cz)
  local rows = {}
  for i = 1, #block do rows[i] = rowText(block[i]) end
  print(string.format("FogSample: GetSearchTile (%d, %d), top row first: %s", cx + 2, cz, table.concat(rows, " ")))

  GestureManager.RegisterGestureListener(GestureType.kOneFingerTap, function(g)
    if g.state ~= GestureState.Starting then return end
    local sx, sy = g:position()
    local wx, wy, wz = MapMgr.ConvertScreenPositionToWorldPositionXZ(sx, sy)
    local hit = MapMgr.MapOnTap(wx, wy, wz)
    print(string.format("FogSample: tap at (%.0f, %.0f), fogged %s, stopped at %s", wx, wz,
      tostring(fog:IsInFog(math.floor(wx) // 9, math.floor(wz) // 9)), hit and hit.SceneObject.Name or "nothing"))
  end)
  local beacon = engine.SceneObject.Find("Beacon")
  if beacon then
    local bx, _, bz = MapMgr.ConvertScreenPositionToWorldPositionXZ(1000, 150)
    fog:TurnOnByPos(bx, bz, 30, true, true)
    beacon.Transform:SetPosition(bx, 0.5, bz)
    print(string.format("FogSample: the beacon stands on open ground at (%.0f, %.0f)", bx, bz))
  end
end

return FogSample
