-- The physics sample, loaded beside the boot scene: a box falls onto the
-- ground and comes to rest, and a four-wheel rig drives through a trigger
-- gate (the gate's logger reports the rig entering and leaving).
local PhysicsSample = {}

local box, rig, wheels
local steps = 0
local boxStill = 0  -- steps the box has not moved

local function Grounded()
  local states = {}
  for i, w in ipairs(wheels) do states[i] = tostring(w.IsGrounded) end
  return table.concat(states, " ")
end

function PhysicsSample.Start()
  KXW.GameSceneMgr.LoadAdditiveSceneSync("Physics", "Assets/Scenes/Physics.scene")
  box = engine.SceneObject.Find("phys_box"):GetComponent("engine.Rigidbody")
  local rigObject = engine.SceneObject.Find("phys_rig")
  rig = rigObject:GetComponent("engine.Rigidbody")
  wheels = {}
  for _, name in ipairs({ "wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr" }) do
    wheels[#wheels + 1] = rigObject.Transform:Find(name).SceneObject:GetComponent("engine.WheelCollider")
  end
  print("PhysicsSample: scene loaded")
end

function PhysicsSample.FixedUpdate()
  if not rig then return end
  steps = steps + 1
  local _, _, z = rig:GetPosition()
  if steps == 25 then
    print("PhysicsSample: rig settled, wheels grounded: " .. Grounded())
    for _, w in ipairs(wheels) do w.MotorTorque = 1500 end
  elseif steps > 25 and z > 24 and wheels[1].BrakeTorque == 0 then
    for _, w in ipairs(wheels) do
      w.MotorTorque = 0
      w.BrakeTorque = 20000
    end
    print(string.format("PhysicsSample: rig past the gate at z=%.1f, braking", z))
  end
  local vx, vy, vz = box:GetVelocity()
  if boxStill < 10 then
    boxStill = (math.abs(vx) + math.abs(vy) + math.abs(vz) < 0.01) and boxStill + 1 or 0
    if boxStill == 10 then
      local _, y = box:GetPosition()
      print(string.format("PhysicsSample: the box is at rest at height %.2f", y))
    end
  end
  if steps % 50 == 0 and steps <= 250 then
    local rx, ry, rz = rig:GetVelocity()
    print(string.format("PhysicsSample: step %d rig z=%.2f speed %.2f wheels grounded: %s", steps, z,
      math.sqrt(rx * rx + ry * ry + rz * rz), Grounded()))
  end
end

return PhysicsSample
