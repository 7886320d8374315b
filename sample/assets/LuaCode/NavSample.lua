-- The navigation sample: the world's navigation mesh, which kxw-navmesh builds
-- from maps/world_nav.obj, shown as a debug mesh; a route around a blocked
-- area; and the developer test, which logs its "Path: " lines and draws the
-- found route in red and a reference route in blue.
local NavSample = {}

local function text(route)
  local parts = {}
  for i, p in ipairs(route) do parts[i] = string.format("(%.1f, %.1f, %.1f)", p[1], p[2], p[3]) end
  return table.concat(parts, " -> ")
end

function NavSample.Start()
  local pm = NavigationMgr.GetPathMgr("Assets/Res/map/NavMesh/world.navmesh", true)
  if not pm then
    print("NavSample: no navigation mesh")
    return
  end
  local debugMesh = NavigationMgr.DrawDebugMeshObj
  print(string.format("NavSample: %d vertices, %d triangles, debug mesh %s", #pm.vertices, #pm.triangles,
    debugMesh and debugMesh.Name or "none"))
  -- From west of the block (150..250, 50..300) to its east: around its southern corners.
  local route = pm:FindPath(100, 0, 150, 300, 0, 150)
  print(string.format("NavSample: route of %d points: %s", #route, text(route)))
  print(string.format("NavSample: into the block: %d points", #pm:FindPath(100, 0, 150, 200, 0, 150)))
  NavigationMgr.TestPathMgr(pm)
  print(string.format("NavSample: FindCount %d, CheckCount %d", PathMgr.FindCount, PathMgr.CheckCount))
end

return NavSample
