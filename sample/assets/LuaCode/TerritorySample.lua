-- The territory sample: two alliances' tiles traced into border lines by
-- TerritoryMgr.UpdateTerritory (one outline per alliance, one with a hole),
-- and a march route whose marched part grows over the frames. It says each
-- line object's name with its drawn point and vertex counts, and the route's length.
local TerritorySample = {}

local route, frames = nil, 0
local kFrames = 240

-- A tile of side 18 at grid square (col, row), as the server sends it.
local function tile(alliance, color, col, row)
  local x, y = col * 18, row * 18
  return { alliance_id = tostring(alliance), color = color, start_x = tostring(x), start_y = tostring(y),
           end_x = tostring(x + 18), end_y = tostring(y + 18) }
end

function TerritorySample.Start()
  local infos, n = {}, 0
  local function add(t) n = n + 1; infos[n] = t end
  -- Alliance 101: a 3 by 3 block without its centre; alliance 202: an L of three squares further east.
  for row = 0, 2 do
    for col = 0, 2 do
      if row ~= 1 or col ~= 1 then add(tile(101, "0.9, 0.2, 0.2, 1", col, row)) end
    end
  end
  add(tile(202, "0.2, 0.4, 1, 1", 6, 0))
  add(tile(202, "0.2, 0.4, 1, 1", 7, 0))
  add(tile(202, "0.2, 0.4, 1, 1", 6, 1))
  TerritoryMgr.UpdateTerritory(infos)
  local i = 0
  while true do
    local line = engine.SceneObject.Find(tostring(i))
    if not line then break end
    local mesh = line:GetComponent("engine.MeshFilter").sharedMesh
    print(string.format("TerritorySample: line %s, %d points, %d vertices", line.Name, mesh.vertexCount // 2,
      mesh.vertexCount))
    i = i + 1
  end

  local mat = ResourceMgr.LoadMaterial("Assets/Res/March/march_line.mat")
  route = KXW.Map.MarchLine.New("sample", "Assets/Res/March/march_line.prefab", mat, 1, 0.8, 0.2, 1,
    { { 27, 0, 27 }, { 80, 0, 27 }, { 117, 0, 9 } }, 0.2, 1, 2)
  print(string.format("TerritorySample: route %s, PathLength %.2f", route.sceneObject.Name, route.PathLength))
end

function TerritorySample.Update()
  if not route or frames >= kFrames then return end
  frames = frames + 1
  route.marchedPercent = frames / kFrames
  if frames == kFrames then print("TerritorySample: route marched") end
end

return TerritorySample
