-- The march sample: a troop of two heroes and eight soldiers from the march
-- template, sent along the navigation mesh's route around a blocked area at a
-- chosen speed, departing now on the server clock. Every 30 frames it prints
-- the march root's position and segment, until the march finishes.
local TroopSample = {}

local troop, frames, done = nil, 0, false
local kSpeed = 0.05  -- world units per millisecond

local function record(id, index, soldierType)
  local r = SoliderInfo.New()
  r.id = id
  r.index = index
  r.soldierType = soldierType
  r.path = "Assets/Res/Map/Troop/soldier.prefab"
  r.atkCD = 1.5
  r.dead_skill_act = { "soldier_dead" }
  return r
end

function TroopSample.Start()
  local pm = NavigationMgr.GetPathMgr("Assets/Res/map/NavMesh/world.navmesh", false)
  local march = ResourceMgr.LoadSceneObject("Assets/Res/map/Troop/sample_march.prefab")
  if not pm or not march then
    print("TroopSample: no navigation mesh or march template")
    return
  end
  troop = march.Transform:GetChild(0).SceneObject:GetComponent("Troops")
  troop:Init(0, nil)
  local heroes, soldiers = { record(501, 0, 0), record(502, 0, 0) }, {}
  for i = 0, 7 do soldiers[#soldiers + 1] = record(i + 1, i, 1) end
  troop:InitSoliderInfo(9001, soldiers, heroes, false, false)
  local route = pm:FindPath(100, 0, 150, 300, 0, 150)
  local costs, total = {}, 0
  for i = 2, #route do
    local a, b = route[i - 1], route[i]
    total = total + math.sqrt((b[1] - a[1]) ^ 2 + (b[3] - a[3]) ^ 2) / kSpeed
    costs[#costs + 1] = total
  end
  troop:SetTarget(route, costs, 0, 0, 0, GameServerTimeMgr.GetGameTimeMS(), false, 0, 0, 1)
  print(string.format("TroopSample: %d units march %d points in %.0f ms", #troop.m_detail.m_troopsModel, #route, total))
end

function TroopSample.Update()
  if not troop or done then return end
  frames = frames + 1
  if troop:FinishMoving() then
    done = true
    local x, y, z = troop:GetCenterPos()
    print(string.format("TroopSample: arrived after %d frames at (%.1f, %.1f)", frames, x, z))
    return
  end
  if frames % 30 == 0 then
    local x, _, z = troop.Transform.Parent:GetPosition()
    print(string.format("TroopSample: frame %d at (%.1f, %.1f), segment %d", frames, x, z, troop:GetStep()))
  end
end

return TroopSample
