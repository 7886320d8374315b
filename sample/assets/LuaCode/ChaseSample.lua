-- The chase sample, loaded beside the boot scene: the track of the chase
-- scene, an entry spline onto a loop cut into three road segments.
local ChaseSample = {}

local function fmt(x, y, z) return string.format("(%.2f, %.2f, %.2f)", x, y, z) end

function ChaseSample.Start()
  KXW.GameSceneMgr.LoadAdditiveSceneSync("Chase", "Assets/Scenes/Chase.scene")
  local loop = engine.SceneObject.Find("chase_path/main_loop"):GetComponent("HermiteSpline")
  print(string.format("ChaseSample: loop of %d control points, length %.2f m",
    loop:GetPointCount() - 1, loop:GetTotalCurveLengthToIndex(-1)))
  for i, s in ipairs(loop:GetPathSegment()) do
    print(string.format("ChaseSample: segment %d begin %.2f end %.2f width %.1f", i, s.begin, s["end"], s.width))
  end
  for _, alpha in ipairs({ 0, 0.25, 0.5, 0.75 }) do
    local x, y, z = loop:Interpolate(alpha)
    print(string.format("ChaseSample: alpha %.2f at %s", alpha, fmt(x, y, z)))
  end
  local alpha, x, y, z = loop:FindNearestPointXZ(2000, 5, 95)
  print(string.format("ChaseSample: nearest road point to %s is %s at alpha %.4f", fmt(2000, 5, 95), fmt(x, y, z), alpha))
end

return ChaseSample
