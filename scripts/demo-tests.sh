#!/usr/bin/env bash
# The README's commands as tests: each demo runs this build's programs the way
# `make run` and `make chat-demo` do (through scripts/run-sample.sh) and checks
# the lines the README quotes. In an expected line "…" stands for any text.
#   scripts/demo-tests.sh BUILD DEMO     (ctest runs one per demo)
# Each demo's files go to BUILD/demo-tests/DEMO; CachedSecondRun starts
# from a copy of MakeRun's data folder.
set -eu

cd "$(dirname "$0")/.."
BUILD=$1
DEMO=$2
export BUILD
WORK=$BUILD/demo-tests/$DEMO
OUT=$WORK/out.txt
rm -rf "$WORK"
mkdir -p "$WORK"
: > "$OUT"

fail() {
  echo "demo $DEMO: $*" >&2
  echo "---- its output ----" >&2
  cat "$OUT" >&2
  exit 1
}

# The sample against its backend, as `make run RUN_ARGS="..."` runs it.
sample() {
  RUN_DIR=$WORK ./scripts/run-sample.sh "$@" > "$OUT" 2>&1 || fail "exited with $?"
}

# The runner alone, as the README calls it.
runner() {
  "$BUILD/app/kxw" --package sample "$@" > "$OUT" 2>&1 || fail "exited with $?"
}

# A copy of the first start's data folder, for the runs that come after it.
first_start_data() {
  from=$BUILD/demo-tests/MakeRun/run-data
  [ -d "$from" ] || fail "no data folder of MakeRun at $from"
  cp -R "$from" "$WORK/run-data"
  # Every stepped run starts at the same instant of the engine clock, so the first start's entrance
  # success (stored in whole seconds, as many frames in as its answer took) can lie after this start's
  # check, which refuses data from the future. Data that is an hour's cache seen at once: that instant.
  sed -i '/"Entrance_Info_entrance.local.last_success_time"/,/"value"/ s/"value": "[0-9]*"/"value": "1700000000"/' \
    "$WORK/run-data/PlayerPrefs.json"
  grep -q '"value": "1700000000"' "$WORK/run-data/PlayerPrefs.json" || fail "no entrance success time in the first start's data"
}

# The runner on the sample, which must fail: its status is not 0 and it ran no frame.
refused() {
  status=0
  "$BUILD/app/kxw" --package sample --data "$WORK/data" --frames 10 "$@" > "$OUT" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "kxw $* exited with 0"
  lacks "kxw: … frames"
}

# The number of the first line after line $2 of file $3 that holds $1; 0 when none.
find_line() {
  awk -v want="$1" -v from="$2" '
    BEGIN { n = split(want, part, "…") }
    NR > from {
      rest = $0
      ok = 1
      for (i = 1; i <= n; i++) {
        if (part[i] == "") continue
        k = index(rest, part[i])
        if (!k) { ok = 0; break }
        rest = substr(rest, k + length(part[i]))
      }
      if (ok) { print NR; found = 1; exit }
    }
    END { if (!found) print 0 }' "$3"
}

# Each line is in the output, in the order given.
expect() {
  at=0
  for want; do
    n=$(find_line "$want" "$at" "$OUT")
    [ "$n" -gt 0 ] || fail "no line \"$want\" after line $at"
    at=$n
  done
}

# Each line is in the output, anywhere.
has() {
  for want; do
    [ "$(find_line "$want" 0 "$OUT")" -gt 0 ] || fail "no line \"$want\""
  done
}

lacks() {
  for want; do
    n=$(find_line "$want" 0 "$OUT")
    [ "$n" -eq 0 ] || fail "line $n holds \"$want\""
  done
}

case $DEMO in
  MakeRun)
    sample --frames 300 --device sample/device-phone.json
    expect "EntranceReq: http://127.0.0.1:…" "InitVerRes begin" "DefaultCache path: …" \
      "LoadRes fromServer: True, isCached: False, AssetPath: http://127.0.0.1:…/cdn/" \
      "kxw: loading …m/…m" "kxw: loading 50%" "LuaRoot: the downloaded root script …" \
      "Patch: KXW.NetMsgMgr.Init replaced by the downloaded patch" "[Log] kxw: 300 frames"
    has "cannot open …/Names//pfName.txt" \
      "LoginSample: signed in anonymously as guest10001 (account 10001), a token of 48 characters" \
      "LoginSample: \"a & b\" in de: \"a und b\"" "LoginSample: \"a & b\" in zh-CN: \"a 和 b\"" \
      "LuaRoot: main" "LuaRoot: Hello kxw …" \
      "LuaRoot: RenderingUpdate #1" "LuaRoot: FixedUpdate #400" "LuaRoot: LateUpdate #200" \
      "PhysicsSample: …" "AnimationSample: …" "TroopSample: frame 30 at …" "MiniMapSample: …"
    ;;
  CachedSecondRun)
    first_start_data
    runner --data "$WORK/run-data" --frames 100
    has "LoadRes fromServer: False, isCached: True" "LuaRoot: the downloaded root script …" "kxw: 100 frames"
    ;;
  NetworkNone)
    sample --frames 100 --network none
    has "kxw: the loading screen asks: Current Network Unavailable!" "kxw: 100 frames"
    lacks "EntranceReq" "LuaRoot: main"
    ;;
  NetworkCarrier)
    sample --frames 100 --network carrier
    has "kxw: the loading screen asks: Current for the operator network, whether to consume traffic download patch?(…KB)"
    lacks "LuaRoot: main"
    ;;
  StoreUpdate)
    BACKEND_ARGS="--hotfix 4" sample --frames 300 --device sample/device-phone.json
    has "kxw: the loading screen asks: UPDATE: Honorable Chief," "kxw: 300 frames"
    lacks "LuaRoot: main"
    ;;
  StoreUpdateSwitchedOff)
    BACKEND_ARGS="--hotfix 4" sample --frames 100 --link disable_update=true
    has "LoadRes fromServer: False, isCached: False, AssetPath: /" "LuaRoot: main"
    lacks "LuaRoot: the downloaded root script"
    ;;
  DeveloperOverlay)
    sample --frames 60 --link env=dev --gui-log 30
    expect "gui: frame 30, 7 controls" "gui:   button \"FPS:0.0\"" "gui: frame 60, 7 controls" \
      "gui:   button \"FPS:30.0\"" "gui:   label \"VER: …\"" "gui:   label \"DBG: …:30015\"" \
      "gui:   label \"MaxResolution: … * …\"" "gui:   button \"QLY: …\"" "gui:   label \"Actors: …\"" \
      "gui:   label \"PlayerID: \""
    ;;
  LiveReplacement)
    # The game's port is fixed: another run holding it is not this build's fault.
    if (exec 3<>/dev/tcp/127.0.0.1/16386) 2>/dev/null; then
      echo "demo $DEMO: 127.0.0.1:16386 is taken; skipped"
      exit 77
    fi
    # As the README runs it, with no frame limit, until Ctrl-C: sent to the run's process group, as a
    # terminal sends it.
    set -m
    RUN_DIR=$WORK DATA_FROM=sample/devtools ./scripts/run-sample.sh --real-time > "$OUT" 2>&1 &
    game=$!
    set +m
    trap 'kill -INT -- "-$game" 2>/dev/null || true' EXIT
    # Pushed once the tool listens and the widgets panel with the round button is up.
    tries=0
    until [ "$(find_line "WidgetsSample: …" 0 "$OUT")" -gt 0 ]; do
      kill -0 "$game" 2>/dev/null || { wait "$game"; fail "the run ended before its scripts ran"; }
      tries=$((tries + 1))
      [ "$tries" -le 600 ] || fail "no widgets panel within 60 s"
      sleep 0.1
    done
    "$BUILD/tools/kxw-ar-push" sample/assets/UI/Widgets/RoundButton.png > "$WORK/push.txt" 2>&1 ||
      fail "kxw-ar-push exited with $?: $(cat "$WORK/push.txt")"
    kill -INT -- "-$game"
    status=0
    wait "$game" || status=$?
    [ "$status" -eq 130 ] || fail "exited with $status after Ctrl-C, not 130"
    has "Server Start 127.0.0.1:16386" "kxw: … frames"
    (exec 3<>"/dev/tcp/127.0.0.1/$(cat "$WORK/sample-backend.port")") 2>/dev/null && fail "the backend still runs"
    OUT=$WORK/push.txt
    has "ReplaceSprite: RoundButton with: RoundButton.png … width:64.00, height:64.00" "ReplaceSceneObject....go: …"
    ;;
  TroopActs)
    sample --frames 600 --act-trace
    expect "TroopSample: frame …, the troops meet" \
      "kxw: frame …: act set started: sample_attack (troopActName2) {source = …, target = …}" \
      "TroopSample: frame …, the unit from slot 3 covered slot 0" "TroopSample: arrived after …"
    has "kxw: frame …: act set started: sample_death (…) {source = …}"
    ;;
  MiniMapTap)
    sample --frames 300 --input sample/input/minimap_tap.json --map-trace --map-png "$WORK/map-out"
    has "MiniMapSample: frame 238: the look-at jumped from (600, 600) to (300, 899)" "map … LayerFront …" \
      "kxw: … map pictures and … overlay pictures in …"
    expect "LuaRoot: EventMgr.FireEvent(SampleLodChange, 1)" "LuaRoot: EventMgr.FireEvent(SampleLodChange, 2)"
    # A picture every 30 frames from the first frame with a map (when the boot ends depends on how fast
    # its answers came), and the last frame's; as many as the line counts.
    said=$(sed -n 's/.*kxw: \([0-9]*\) map pictures and \([0-9]*\) overlay pictures in .*/\1 \2/p' "$OUT")
    frame=300
    while [ -s "$WORK/map-out/map_$(printf %05d $frame).png" ]; do frame=$((frame - 30)); done
    [ $frame -lt 300 ] || fail "no map-out/map_00300.png"
    written=$(ls "$WORK/map-out" | grep -c '^map_')
    [ "$written" -eq $(((300 - frame) / 30)) ] || fail "map pictures other than every 30 frames up to 300: $(ls "$WORK/map-out")"
    overlays=$(ls "$WORK/map-out" | grep -c '^overlays-')
    [ "$said" = "$written $overlays" ] || fail "the runner counted \"$said\" pictures, $written and $overlays are there"
    ;;
  Help)
    runner --help
    has "usage: kxw [options]" "--package DIR" "--data DIR" "--link TEXT" "--input FILE" "--entrance URL" \
      "--network KIND" "--frames N" "--fps N" "--log-level N"
    ;;
  TapButton)
    sample --frames 120 --input sample/input/tap_button.json
    has "LuaRoot: Button clicked at 640,360 in frame 63"
    ;;
  TapLink)
    sample --frames 120 --input sample/input/tap_link.json
    has "Go 11"
    ;;
  WidgetTaps)
    sample --frames 90 --input sample/input/widget_taps.json
    expect "WidgetsSample: the tap at 858,404 reached PlainButton" "WidgetsSample: the tap at 907,356 reached RoundButton" \
      "WidgetsSample: the tap at 1067,356 reached Beneath"
    ;;
  MapOffline)
    sample --scene MapOffline --frames 900 --input sample/input/offline_keys.json --map-trace
    has "kxw: starting the scene MapOffline" "MapOffline: key C: curve zoom in to height 4.36" "MapOffline: key M: move to …" \
      "MapOffline: key P: camera shake…" "MapOffline: key V: switched to the overridden camera…" \
      "MapOffline: key B: first-time camera table…" "MapOffline: key G: obstacles shown…" "test city created" \
      "map … Layer… viewport …"
    lacks "LuaRoot: main"
    ;;
  ActPreview)
    sample --frames 400 --act-trace
    has "kxw: frame …: act set started: sample_chain (…) {source = A, target = B}" \
      "kxw: frame …: effect hop 1: …bolt.prefab…" "kxw: frame …: act created: KXW.Act.ActRotation of sample_turn …" \
      "kxw: frame …: act set started: SkillTestTimeline (SkillTest_…"
    ;;
  ChatDemo)
    RUNNER="$BUILD/tools/kxw-chat-demo $BUILD/app/kxw sample" sample --frames 150 --real-time
    has "chat-demo: Prosody for localhost on 127.0.0.1:…" "LuaRoot: OnLogin(true)" \
      "LuaRoot: OnEnterMucRoom(lobby@conference.localhost, true, )" "kxw: 150 frames"
    ;;
  RunBuildsReadmePrograms)
    # Every program a README command runs from the release build is one that `make run` builds.
    grep -q -- '--target $(RUN_TARGETS)' Makefile || fail "make run does not build RUN_TARGETS"
    targets=" $(sed -n 's/^RUN_TARGETS *:*= *//p' Makefile) "
    programs=$(grep -o 'build/release/[a-z]*/[A-Za-z0-9_-]*' README.md | grep -v '\.' | sort -u)
    [ -n "$programs" ] || fail "the README runs no program of the release build"
    for program in $programs; do
      case $program in
        build/release/app/kxw) target=kxw_app ;;
        *) target=${program##*/} ;;
      esac
      case $targets in
        *" $target "*) ;;
        *) fail "make run does not build $target, which the README runs as $program" ;;
      esac
    done
    ;;
  ToolsHelp)
    for tool in kxw-ar-push kxw-chat-demo kxw-map kxw-navmesh kxw-pack kxw-sample-backend; do
      "$BUILD/tools/$tool" --help > "$OUT" 2>&1 || fail "$tool --help exited with $?"
      has "usage: $tool"
    done
    # The backend's usage names each update type the README hands it.
    for value in $(grep -o -- '--hotfix [0-9]*' README.md | sed 's/--hotfix //' | sort -u); do
      grep -Eq "(^|[:,]) *$value [a-z]" "$OUT" || fail "the backend's usage does not name --hotfix $value"
    done
    ;;
  BackendTimeLimit)
    "$BUILD/tools/kxw-sample-backend" --content "$BUILD/sample-server" --time-limit 0.1 > "$OUT" 2>&1 ||
      fail "exited with $?"
    has "kxw-sample-backend: stopped after its time limit of 0.1 s"
    ;;
  RefusedRuns)
    # Mistakes are refused before the first frame, with a line saying what is wrong.
    refused --entrance notaurl
    has "kxw: --entrance needs an http:// or https:// address, not notaurl"
    : > "$WORK/a-file"
    refused --map-png "$WORK/a-file"
    has "kxw: --map-png $WORK/a-file: not a folder"
    mkdir -p "$WORK/package"
    echo '{"firstScene": "NoSuch"}' > "$WORK/package/package.json"
    refused --package "$WORK/package"
    has "kxw: the first scene NoSuch could not be loaded"
    ;;
  DamagedCache)
    first_start_data
    # The cached bundle of the scripts, cut short: the root script cannot load.
    bundle=$(find "$WORK/run-data/BundleCache" -path '*luacode*' -type f | head -n 1)
    [ -n "$bundle" ] || fail "no cached script bundle in the first start's data"
    head -c 100 "$bundle" > "$WORK/cut" && mv "$WORK/cut" "$bundle"
    status=0
    "$BUILD/app/kxw" --package sample --data "$WORK/run-data" --frames 100 > "$OUT" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "exited with $status, not 1"
    has "kxw: the run failed: the root script did not start: …"
    lacks "LuaRoot: main"
    ;;
  DamagedCacheMended)
    # The same damage with the backend up: the start finds it, downloads the bundle again and runs the
    # downloaded root script.
    first_start_data
    mv "$WORK/run-data" "$WORK/seed"
    bundle=$(find "$WORK/seed/BundleCache" -path '*luacode*' -type f | head -n 1)
    [ -n "$bundle" ] || fail "no cached script bundle in the first start's data"
    head -c 100 "$bundle" > "$WORK/cut" && mv "$WORK/cut" "$bundle"
    DATA_FROM=$WORK/seed sample --frames 300 --device sample/device-phone.json
    expect "cached bundle assets.luacode.ab of … is not whole: …" \
      "LoadRes fromServer: True, isCached: False, AssetPath: http://127.0.0.1:…/cdn/" \
      "LuaRoot: the downloaded root script …" "[Log] kxw: 300 frames"
    ;;
  CarouselDrag)
    sample --frames 240 --input sample/input/carousel_drag.json
    expect "CarouselSample: frame …: the list stops at item 5 (angle -240.00)" \
      "CarouselSample: frame …: the list stops at item 8 (angle -420.00)" "CarouselSample: frame …: past the start" \
      "CarouselSample: frame …: the list stops at item 1 (angle 0.00)"
    ;;
  Controls)
    sample --frames 160 --input sample/input/controls.json
    expect "ControlWidgetsSample: page view on page 1" "ControlWidgetsSample: page view on page 2" \
      "ControlWidgetsSample: page view on page 1" "ControlWidgetsSample: tab clicked: City" \
      "ControlWidgetsSample: tab clicked: TabMail" "ControlWidgetsSample: tab clicked: Army" \
      "ControlWidgetsSample: drop-down row 0: Infantry"
    ;;
  FogTaps)
    sample --frames 120 --input sample/input/fog_taps.json
    expect "FogSample: tap at (…), fogged false, …" "FogSample: tap at (…), fogged true, …"
    ;;
  GuideTaps)
    sample --frames 220 --input sample/input/guide_taps.json
    expect "GuideSample: frame …: the guide starts over GuideButton" \
      "GuideSample: frame …: a miss: the hole restarts from 1000" "GuideSample: frame …: the step passes"
    ;;
  MapTaps)
    sample --frames 260 --input sample/input/map_taps.json
    expect "MapSample: tap Starting at (1001, 151)" "MapSample: long tap at (…)" "MapSample: tap Starting at (512, 384)"
    ;;
  MapGestures)
    sample --frames 300 --input sample/input/map_gestures.json
    # Where the swipe leaves the camera depends on how many frames the boot took before the map's own
    # frame count began; that it moved it does not.
    expect "MapSample: frame 100 look-at (…" "MapSample: the mouse is the map's touch source from frame 250" \
      "MapSample: camera at frame 261: …"
    lacks "MapSample: frame 100 look-at (600, 600)"
    ;;
  InputFiles)
    for file in sample/input/*.json; do
      grep -q -- "--input $file" scripts/demo-tests.sh || fail "no demo runs $file"
    done
    ;;
  QuietRun)
    # A fresh data folder without "force_open_log.txt": the game's log lets only errors through.
    mkdir "$WORK/data"
    runner --data "$WORK/data" --frames 300
    has "kxw: the loading screen asks: …" "kxw: 300 frames"
    ;;
  *)
    fail "no demo of that name"
    ;;
esac
