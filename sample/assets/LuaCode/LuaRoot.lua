-- The sample game's root script. The host calls main once, then the three
-- per-frame functions; each says so on its first call and every 100 frames.
local counts = { RenderingUpdate = 0, FixedUpdate = 0, LateUpdate = 0 }
local UISample = require("UISample")
local SceneSample = require("SceneSample")

local function tick(name)
  local n = counts[name] + 1
  counts[name] = n
  if n == 1 or n % 100 == 0 then
    print(string.format("LuaRoot: %s #%d", name, n))
  end
end

-- Chat, when the launching link names a chat server (`make chat-demo`).
local chat = nil

local function linkArgs()
  local tools = KXW.DevelopTools
  local link = tools and tools.GetIntentData()
  local args = {}
  if link then
    for k, v in string.gmatch(link, "([^&=]+)=([^&]*)") do args[k] = v end
  end
  return args
end

local function startChat()
  local args = linkArgs()
  if not args.chat_server then return end
  local SDKChat = KXW.Chat.SDKChat
  local me = args.chat_user
  local function text(message)
    local p = message.payload
    return p and p.textPayloadValue and p.textPayloadValue.content or "(no text)"
  end
  SDKChat.InitCallbackOnLogin(function(ok)
    print("LuaRoot: OnLogin(" .. tostring(ok) .. ")")
    if ok and not chat.sent then
      -- A message with an emoji, to ourselves.
      chat.sent = true
      SDKChat.SendMessage(me, KXW.Chat.MsgType.PeerToPeer, SDKChat.CreateTextPayloadValue("hello 😀 chat", nil), "demo")
    end
  end)
  SDKChat.InitCallbackOnDisconnect(function() print("LuaRoot: OnDisconnect") end)
  SDKChat.InitCallbackOnSendMessageComplete(function(m) print("LuaRoot: OnSendMessageComplete " .. m.id) end)
  SDKChat.InitCallbackOnSendMessageFailed(function(m, err) print("LuaRoot: OnSendMessageFailed " .. tostring(err)) end)
  -- Then a room: enter, list, talk, leave; and the history of the conversation, paged back.
  local room = args.chat_room
  SDKChat.InitCallbackOnEnterMucRoom(function(id, ok, err)
    print("LuaRoot: OnEnterMucRoom(" .. id .. ", " .. tostring(ok) .. ", " .. err .. ")")
    if ok then SDKChat.GetMucRoomMember(id) end
  end)
  SDKChat.InitCallbackOnGetMucRoomMember(function(id, members, ok, err)
    print("LuaRoot: OnGetMucRoomMember(" .. id .. ", " .. #members .. " members, " .. tostring(ok) .. ")")
    SDKChat.SendMessage(id, KXW.Chat.MsgType.PeerToGroup, SDKChat.CreateTextPayloadValue("hello room", nil), "")
  end)
  SDKChat.InitCallbackOnLeaveMucRoom(function(id, ok, err)
    print("LuaRoot: OnLeaveMucRoom(" .. id .. ", " .. tostring(ok) .. ")")
    -- Ticks of a day ahead: the newest page of the conversation with ourselves.
    local ticks = 621355968000000000 + (os.time() + 86400) * 10000000
    SDKChat.GetHistoryMessageByTimeStamp(me, ticks, false, 10)
  end)
  SDKChat.InitCallbackOnHistoryMessage(function(with, list, ok, err)
    print("LuaRoot: OnHistoryMessage(" .. with .. ", " .. #list .. " messages, " .. tostring(ok) .. ")")
    for _, m in ipairs(list) do print("LuaRoot:   " .. tostring(m.historyId) .. " " .. text(m)) end
  end)
  SDKChat.InitCallbackOnReceiveMessage(function(m)
    if m.from == room then
      print("LuaRoot: OnReceiveMessage in " .. room .. ": " .. text(m))
      SDKChat.LeaveMucRoom(room)
      return
    end
    print("LuaRoot: OnReceiveMessage from " .. m.from .. ": " .. m.payload:ToJson())
    print("LuaRoot: tagged: " .. KXW.Chat.StandardEmoji.ReplaceEmojiInStrWithTag(text(m), "[", "]", true))
    for id, session in pairs(SDKChat.GetSessionList()) do
      print("LuaRoot: session " .. id .. ": " .. text(session.latestMessage) .. " (meta " .. tostring(session.meta) .. ")")
    end
    if room and not chat.entered then
      chat.entered = true
      SDKChat.EnterMucRoom(room, nil)
    end
  end)
  SDKChat.Init(args.chat_path or "", false)
  SDKChat.Login(args.chat_user, args.chat_password, args.chat_server, tonumber(args.chat_port))
  chat = { SDKChat = SDKChat, args = args }
end

local PhysicsSample = require("PhysicsSample")
local AnimationSample = require("AnimationSample")
local RenderSample = require("RenderSample")
local ChaseSample = require("ChaseSample")
local TimelineSample = require("TimelineSample")
local PlatformSample = require("PlatformSample")
local AudioSample = require("AudioSample")
local FileSample = require("FileSample")
local MediaSample = require("MediaSample")
local QualitySample = require("QualitySample")
local CutSceneSample = require("CutSceneSample")
local LightingSample = require("LightingSample")
local ControlsSample = require("ControlsSample")
local WidgetsSample = require("WidgetsSample")
local CarouselSample = require("CarouselSample")
local ControlWidgetsSample = require("ControlWidgetsSample")
local ChatSample = require("ChatSample")
local GuideSample = require("GuideSample")
local ActorSample = require("ActorSample")
local ActSample = require("ActSample")
local SkillSample = require("SkillSample")
local TerritorySample = require("TerritorySample")
local MapSample = require("MapSample")
local TerritoryMapSample = require("TerritoryMapSample")
local OverlayMap = require("OverlayMap")
local FogSample = require("FogSample")
local NavSample = require("NavSample")
local TroopSample = require("TroopSample")
local LoginSample = require("LoginSample")
local AmbienceSample = require("AmbienceSample")
local MiniMapSample = require("MiniMapSample")

-- The game's event hub; the zoom switches announce each level change through it.
EventMgr = EventMgr or {}
function EventMgr.FireEvent(type, id)
  print(string.format("LuaRoot: EventMgr.FireEvent(%s, %s)", tostring(type), tostring(id)))
end

function main()
  print("LuaRoot: main (Android build: " .. tostring(LuaHelper.S_ENGINE_ANDROID) .. ")")
  -- Empty in this build: a hot patch of the server content replaces it.
  KXW.NetMsgMgr.Init()
  -- The boot is over: the loading screen goes.
  LogoLoading.HideLoading(true)
  -- A message's road without a server: protocol text from a bundle, table to body and back.
  KXW.ProtoMgr.Init("Assets/Proto/", "", { "sample.proto" })
  local id = KXW.ProtoMgr.GetMsgidDef().Hello
  local body = helper.EncodeFromLuaRaw(id, { name = "kxw", level = 3, ids = { 7, 9 } })
  local _, t = helper.DecodeToLua({ MsgID = id, Buff = body })
  print(string.format("LuaRoot: Hello %s level %d ids %d,%d from %d bytes", t.name, t.level, t.ids[1], t.ids[2], #body))

  UISample.Start()
  SceneSample.Start()
  startChat()
  PhysicsSample.Start()
  AnimationSample.Start()
  RenderSample.Start()
  ChaseSample.Start()
  TimelineSample.Start()
  PlatformSample.Start()
  AudioSample.Start()
  FileSample.Start()
  MediaSample.Start()
  QualitySample.Start()
  CutSceneSample.Start()
  LightingSample.Start()
  ControlsSample.Start()
  WidgetsSample.Start()
  CarouselSample.Start()
  ControlWidgetsSample.Start()
  ChatSample.Start()
  GuideSample.Start()
  ActorSample.Start()
  ActSample.Start()
  SkillSample.Start()
  TerritorySample.Start()
  MapSample.Start()
  TerritoryMapSample.Start()
  FogSample.Start()
  NavSample.Start()
  TroopSample.Start()
  LoginSample.Start()
  AmbienceSample.Start()
  MiniMapSample.Start()
end

function RenderingUpdate()
  tick("RenderingUpdate")
  AnimationSample.Update()
  UISample.Update()
  MediaSample.Update()
  CutSceneSample.Update()
  LightingSample.Update()
  ControlsSample.Update()
  WidgetsSample.Update()
  CarouselSample.Update()
  ControlWidgetsSample.Update()
  ChatSample.Update()
  GuideSample.Update()
  ActorSample.Update()
  ActSample.Update()
  SkillSample.Update()
  TerritorySample.Update()
  TroopSample.Update()
end
function FixedUpdate()
  tick("FixedUpdate")
  if chat then chat.SDKChat.Update() end
  PhysicsSample.FixedUpdate()
  ChaseSample.FixedUpdate()
end
function LateUpdate()
  tick("LateUpdate")
  UISample.LateUpdate(counts.LateUpdate)
  MapSample.LateUpdate(counts.LateUpdate)
  TerritoryMapSample.LateUpdate()
  OverlayMap.LateUpdate()
  AmbienceSample.LateUpdate()
  MiniMapSample.LateUpdate()
end
