-- The skill sample: the model configuration with its default fallback, a
-- formation's slots, and a skill tree that finds the nearer of two targets on
-- the "player" layer, hangs the caster's arrow under the target's "point" and
-- plays the attack; the tree's stored hit is read a frame later.
local SkillSample = {}

local tree, arrow
local frames = 0

local function PrintModels()
  local M = KXW.ModelMgr
  M.Init()
  print("SkillSample: models " .. table.concat(M.GetAllModelIDs(), ", "))
  print("SkillSample: the unknown model 'ghost' is " .. M.GetModelName("ghost") .. " at "
    .. M.GetModelResName("ghost", KXW.ModelQuality.High))
  local found, tank = M.GetMci("tank_t1")
  if found then
    print(string.format("SkillSample: %s shows %s, cast_hit %.2f s, attack sound %s, remote set %s", tank.Name,
      tank.DisplayModel, M.GetHitTime("tank_t1", "cast_hit"), M.GetActionSoundName("tank_t1", "attack"),
      tostring(M.GetAttackSet("tank_t1", "remote_set"))))
  end
end

local function PrintFormation()
  local F = KXW.FormationMgr
  F.Init({ "Assets/Res/Combat/Formation/sample_wedge.asset" })
  local wedge = F.GetFormation("wedge")
  if not wedge then return end
  print("SkillSample: formation " .. wedge.name .. " has " .. #wedge.slotFormations .. " slots")
  for _, slot in ipairs(wedge.slotFormations) do
    for line in string.gmatch(slot:ToString(), "[^\n]+") do print("SkillSample:   " .. line) end
  end
end

function SkillSample.Start()
  PrintModels()
  PrintFormation()
  local root = ResourceMgr.LoadSceneObject("Assets/Res/Combat/BT/SkillSample.prefab")
  if not root then
    print("SkillSample: the skill sample did not load")
    return
  end
  local caster = root.Transform:Find("caster").SceneObject
  arrow = caster.Transform:Find("arrow").SceneObject
  tree = caster:GetComponent("engine.BehaviorTree")
  tree:SetVariable("caster", caster)
  tree:SetVariable("arrow", arrow)
end

function SkillSample.Update()
  if not tree then return end
  frames = frames + 1
  if frames == 2 then
    local hit = tree:GetVariable("storeHitObject")
    local hits = tree:GetVariable("storeHitObjectList")
    print("SkillSample: the tree " .. (tree.LastStatus == engine.TaskStatus.Success and "succeeded" or "did not succeed")
      .. "; storeHitObject " .. hit:ToString() .. ", storeHitObjectList " .. hits:ToString())
    local parent = arrow.Transform.Parent
    print("SkillSample: the arrow hangs under " .. (parent and parent.Parent.Name .. "/" .. parent.Name or "nothing"))
    tree = nil
  end
end

return SkillSample
