-- The march sample: a troop of two heroes and eight soldiers from the march
-- template, sent along the navigation mesh's route around a blocked area at a
-- chosen speed, departing now on the server clock. Every 30 frames it prints
-- the march root's position and segment, until the march finishes.
-- A second troop stands across the route; when the two meet, the marching
-- troop's heroes start attacking it, its soldiers attack the other's
-- soldiers, its second hero casts "sample_skill" (a second later), and one
-- soldier of the standing troop dies; the unit that steps into its slot is
-- printed (the runner's --act-trace shows the sets with their cookies and
-- parameters).
local TroopSample = {}

local kSoldier = "Assets/Res/Map/Troop/soldier.prefab"
local troop, enemy, frames, done = nil, nil, 0, false
local fight = nil  -- the standing troop's slots by actor name, from the death on
local kSpeed = 0.03  -- world units per millisecond

local function record(id, index, soldierType)
  local r = SoliderInfo.New()
  r.id = id
  r.index = index
  r.soldierType = soldierType
  r.path = kSoldier
  r.atkCD = 1.5
  r.atkDelay = 0.8
  r.max_atk_count = 3
  r.dead_skill_act = { "sample_death" }
  r.normal_atk_skill_act = { "sample_attack" }
  return r
end

local function march(actor)
  local root = ResourceMgr.LoadSceneObject("Assets/Res/map/Troop/sample_march.prefab")
  if not root then return nil end
  local t = root.Transform:GetChild(0).SceneObject:GetComponent("Troops")
  t:Init(0, actor)
  return t
end

local function slots(t)
  local out = {}
  for _, u in ipairs(t.m_detail.m_troopsModel) do out[u.m_Actor.Name] = u.m_index end
  return out
end

function TroopSample.Start()
  local pm = NavigationMgr.GetPathMgr("Assets/Res/map/NavMesh/world.navmesh", false)
  troop = pm and march(nil)
  if not troop then
    print("TroopSample: no navigation mesh or march template")
    return
  end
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

  -- The standing troop, on the route's middle point, facing the march; its own actor is the skill's target.
  local mid = route[(#route + 1) // 2]
  local actor = KXW.Act.ActorMgr.CreateActor("sample_enemy_troop", kSoldier, false)
  actor:SetPosition(mid[1], mid[2], mid[3])
  enemy = march(actor)
  local guards = {}
  for i = 0, 7 do guards[#guards + 1] = record(101 + i, i, 1) end
  enemy:InitSoliderInfo(9002, guards, { record(601, 0, 0) }, false, false)
  enemy:SetTarget(nil, {}, mid[1], mid[2], mid[3], 0, false, -1, 0, 0)
  print(string.format("TroopSample: a troop stands at (%.1f, %.1f)", mid[1], mid[3]))
end

local function meet()
  local x, _, z = troop.Transform.Parent:GetPosition()
  local ex, _, ez = enemy.Transform.Parent:GetPosition()
  if (x - ex) ^ 2 + (z - ez) ^ 2 > 12 ^ 2 then return end
  print(string.format("TroopSample: frame %d, the troops meet", frames))
  troop:StartAttack(enemy)
  troop:Attack(1, enemy, 1)
  troop:HeroSkill("sample_skill", 502, enemy, 3000)
  fight = slots(enemy)
  enemy:DeleteUnitByType(1)
end

local function covered()
  for name, slot in pairs(slots(enemy)) do
    local before = fight[name]
    if before and before ~= slot then
      print(string.format("TroopSample: frame %d, the unit from slot %d covered slot %d", frames, before, slot))
      fight = false
      return
    end
  end
end

function TroopSample.Update()
  if not troop then return end
  frames = frames + 1
  if enemy and fight == nil then meet() elseif fight then covered() end
  if done then return end
  if troop:FinishMoving() then
    done = true
    troop:StopAttack()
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
