#!/usr/bin/env bash
# The real window against the local speech service on a virtual X display, driven with
# xdotool as a user would: speed 9, voice 情感女, format wav and a save folder, then 语音合成.
# The WAV must be in that folder, readable by sox, and shorter than the same text at speed 5.
#   settings_e2e.sh <program> <service> <token port> <speech port> [screenshot folder]
set -euo pipefail
program=$1 service=$2 token_port=$3 speech_port=$4 shots=${5:-}

for tool in xvfb-run xdotool sox import; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done
work=$(mktemp -d)
"$service" --quiet --token-port "$token_port" --speech-port "$speech_port" & service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
  (exec 3<>/dev/tcp/127.0.0.1/"$speech_port") 2>/dev/null && break
  sleep 0.1
done

inner="$work/inner.sh"
cat >"$inner" <<'INNER'
set -euo pipefail
program=$1 folder=$2 speed9=$3 shots=$4
# No window manager: the window stands at 50, 50 and the form's places are screen places.
# The settings panel starts at 368, 40 inside the window.
click() { xdotool mousemove $((50 + $1)) $((50 + $2)) click 1; sleep 0.3; }
shot() { [ -z "$shots" ] || import -window root -crop 737x502+50+50 +repage "$shots/$1"; }
"$program" & pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
xdotool search --sync --name 'Lirato' >/dev/null
sleep 1
click 180 200                          # the body
xdotool type --delay 20 '今天天气很好，我们一起去公园散步吧。'
if [ "$speed9" = 1 ]; then
  click 510 84                           # 语速: focus, then the end of the scale
  xdotool key End; sleep 0.3
  click 510 218; xdotool key Escape; sleep 0.3   # 发音人: 默认 → 情感女
  xdotool key Down Down Down Down; sleep 0.3
fi
click 540 266; xdotool key Escape; sleep 0.3     # 输出文件格式: MP3默认 → wav
xdotool key Down Down Down; sleep 0.3
click 560 328                          # 保存目录
xdotool type --delay 10 "$folder"
sleep 0.5
[ "$speed9" = 1 ] && shot settings-changed.png
click 460 392                          # 语音合成
for _ in $(seq 1 300); do
  ls "$folder"/*.wav >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
[ "$speed9" = 1 ] && shot finished-job-link.png
kill "$pid"; wait "$pid" 2>/dev/null || true
INNER

duration() {
  local files=("$1"/yuyin*.wav)
  [ "${#files[@]}" -eq 1 ] && [ -s "${files[0]}" ] || { echo "no single WAV in $1: ${files[*]}"; exit 1; }
  sox --i -D "${files[0]}"
}
run() {
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 90 \
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$program" "$1" "$2" "$shots"
}
run "$work/fast folder" 1
run "$work/at five" 0
fast=$(duration "$work/fast folder")
normal=$(duration "$work/at five")
echo "speed 9: ${fast} s, speed 5: ${normal} s"
awk -v f="$fast" -v n="$normal" 'BEGIN { exit !(f > 0 && f < n) }' || { echo "speed 9 is not shorter"; exit 1; }
