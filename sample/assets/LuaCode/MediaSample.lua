-- The media sample: a quad mesh with a line sub-mesh for its outline, a sun
-- light with the ambient colour, a global volume with depth of field, and the
-- package's intro video played into a render texture, its state said as it
-- prepares, every half second, and at its end.
local MediaSample = {}

local video, lastHalf = nil, -1

function MediaSample.Start()
  local mesh = engine.Mesh.New()
  mesh.Name = "Outlined quad"
  mesh:SetVertices({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 })
  mesh.subMeshCount = 2
  mesh:SetTriangles({ 0, 1, 2, 0, 2, 3 }, 0)
  mesh:SetIndices({ 0, 1, 1, 2, 2, 3, 3, 0 }, engine.MeshTopology.Lines, 1)
  local quad = engine.SceneObject.New("Quad")
  quad:AddComponent("engine.MeshFilter").sharedMesh = mesh
  local renderer = quad:AddComponent("engine.MeshRenderer")
  renderer.sharedMaterials = { engine.Material.New(engine.Shader.Find("Unlit/Color")), engine.Material.New(engine.Shader.Find("Unlit/Color")) }
  renderer.materials[2]:SetColor("_Color", 1, 1, 0, 1)
  local cx, cy, cz, sx, sy, sz = mesh:GetBounds()
  print(string.format("MediaSample: mesh %s, %d vertices, %d sub-meshes, line indices %s, bounds size %.0f x %.0f",
    mesh.Name, mesh.vertexCount, mesh.subMeshCount, table.concat(mesh:GetIndices(1), ","), sx, sy))

  local sun = engine.SceneObject.New("Sun"):AddComponent("engine.Light")
  sun.type = engine.LightType.Directional
  sun:SetColor(1, 0.95, 0.8, 1)
  sun.intensity = 1.2
  sun.shadows = engine.LightShadows.Soft
  engine.RenderSettings.SetAmbientLight(0.3, 0.3, 0.4, 1)
  local r, g, b = engine.RenderSettings.GetAmbientLight()
  print(string.format("MediaSample: light %s intensity %.1f shadows %d, ambient (%.1f, %.1f, %.1f)", sun.Name,
    sun.intensity, sun.shadows, r, g, b))

  local volume = engine.SceneObject.New("Volume"):AddComponent("engine.PostProcessVolume")
  volume.isGlobal = true
  volume.sharedProfile = engine.PostProcessProfile.New()
  local dof = volume.sharedProfile:AddDepthOfField()
  dof.focusDistance = 4
  dof.aperture = 2.8
  print(string.format("MediaSample: volume %s has depth of field: focus %.1f (overridden %s), aperture %.1f, focal length %.0f (overridden %s)",
    volume.Name, dof.focusDistance, tostring(dof:IsOverridden("focusDistance")), dof.aperture, dof.focalLength,
    tostring(dof:IsOverridden("focalLength"))))

  video = engine.SceneObject.New("Intro"):AddComponent("engine.VideoPlayer")
  video.playOnAwake = false
  video.url = "Video/intro.mp4"
  video.targetTexture = engine.RenderTexture.GetTemporary(320, 180, 0)
  video.prepareCompleted:Add(function(v)
    print(string.format("MediaSample: %s prepared: %d frames at %.0f fps, %.1f s", v.url, v.frameCount, v.frameRate, v.length))
  end)
  video.loopPointReached:Add(function(v)
    print(string.format("MediaSample: %s reached its end at %.2f s, playing %s", v.url, v.time, tostring(v.isPlaying)))
  end)
  video:Play()
end

function MediaSample.Update()
  if not video or not video.isPlaying then return end
  local half = math.floor(video.time * 2)
  if half ~= lastHalf then
    lastHalf = half
    print(string.format("MediaSample: video at %.2f s, frame %d, into %dx%d", video.time, video.frame,
      video.targetTexture.width, video.targetTexture.height))
  end
end

return MediaSample
