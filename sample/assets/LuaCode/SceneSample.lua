-- The scene helpers: a few colliders built from script, away from the other
-- samples, queried with PhysicsUtil (a tower of two parts reports as one
-- object), and a crate cloned and moved through SceneObjectWrap.
local SceneSample = {}

local W = SceneObjectWrap
local origin = { x = 200, y = 0, z = 0 }

local function box(name, x, y, z, size)
  local o = engine.SceneObject.New(name)
  W.SetPosition(o, origin.x + x, origin.y + y, origin.z + z)
  o:AddComponent("engine.BoxCollider"):SetSize(size, size, size)
  return o
end

local function list(t)
  local names = {}
  for i = 1, #t do names[i] = t[i] end
  return "{" .. table.concat(names, ", ") .. "}"
end

local function record(t)
  if not t.isHit then return "{isHit = false}" end
  return string.format("{isHit = true, hitObj = %s, point = (%.2f, %.2f, %.2f), distance = %.2f}", t.hitObj,
    t.point.x, t.point.y, t.point.z, t.distance)
end

function SceneSample.Start()
  local tower = engine.SceneObject.New("tower")
  W.SetPosition(tower, origin.x, origin.y, origin.z + 10)
  -- A composite names its root on each part (scenes set it; the sample does it here).
  for i, y in ipairs({ 0.5, 1.5 }) do
    local part = box("tower_part" .. i, 0, y, 10, 1)
    W.SetParent(part, tower, true)
    part:AddComponent("GetRootNode").root = tower
  end
  local crate = box("crate", 3, 0.5, 0, 1)
  box("crate", -3, 0.5, 0, 1)

  print("SceneSample: OverlapSphere " .. list(PhysicsUtil.OverlapSphere(origin.x, 1, origin.z + 5, 8, -1)))
  print("SceneSample: Raycast " .. record(PhysicsUtil.Raycast(origin.x, 0.75, origin.z - 5, 0, 0, 1, -1, -1)))
  print("SceneSample: Raycast up " .. record(PhysicsUtil.Raycast(origin.x, 1, origin.z, 0, 1, 0, 50, -1)))

  local copy = W.CloneObject(crate, true)
  W.SetLocalPosition(copy, origin.x + 3, 4, origin.z - 2)
  local x, y, z = W.GetPositionXYZ(copy.Transform)
  print(string.format("SceneSample: cloned %s moved to (%.1f, %.1f, %.1f)", copy.Name, x, y, z))
  print(string.format("SceneSample: Bit.LeftShift(1, 33) = %d, QuaternionUtil.Euler(0, 90, 0) = %.4f %.4f %.4f %.4f",
    Bit.LeftShift(1, 33), QuaternionUtil.Euler(0, 90, 0, 0)))
end

return SceneSample
