-- The platform web services against the sample backend's HTTPS face (`make
-- run` trusts its CA and maps the service hosts to it): an anonymous sign-in
-- through the login plug-in and the authorisation client, then "a & b"
-- translated into the sample's languages with the token it gave. The token's
-- length is shown, never the token.
local LoginSample = {}

local function translate()
  local T = KXW.TranslationMgr
  -- The game's language codes that the service names otherwise.
  T.Init({ cn = "zh-CN", po = "pt", sp = "es" })
  T.Request("a & b", function(requested, results)
    if not requested then
      print("LoginSample: the translation was refused")
      return
    end
    -- They arrive in any order; shown by language.
    table.sort(results, function(a, b) return a.destinationLanguage < b.destinationLanguage end)
    for _, item in ipairs(results) do
      print(string.format("LoginSample: \"a & b\" in %s: %s", item.destinationLanguage,
        item.suceeded and ("\"" .. item.destinationText .. "\"") or "failed"))
    end
  end)
end

function LoginSample.Start()
  local Pf = KXW.Login.Platform
  local OK = KXW.Login.ResultCode.OK
  local Auth = KXW.SDKAuth
  Auth.Initalize(Pf.Anonymous, function(code, msg)
    if code ~= OK then
      print("LoginSample: the login plug-in did not start: " .. msg)
      return
    end
    Auth.Login(Pf.Anonymous, nil, function(authCode, authMsg, token)
      if authCode ~= OK then
        print("LoginSample: the anonymous sign-in failed: " .. authMsg)
        return
      end
      print(string.format("LoginSample: signed in anonymously as %s (account %s), a token of %d characters",
        Auth.AccountName(Pf.Anonymous), Auth.AccountID(Pf.Anonymous), #token))
      translate()
    end, false)
  end, KX.Foundation.GetUDID(), "sample-client", false)
end

return LoginSample
