#!/usr/bin/env bash
# Starts the program on a virtual X display, waits for its window and saves a PNG of the
# window's area of the screen. Exit 77: the tools for it are missing (the test is skipped).
#   screenshot.sh <program> <output.png>
set -euo pipefail
program=$1
output=$2

for tool in xvfb-run Xvfb import identify fc-list; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# Without a Chinese font every caption would be drawn as boxes.
if [ -z "$(fc-list :lang=zh family)" ]; then
  echo "no Chinese font installed (fonts-wqy-microhei)"; exit 1
fi

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -euo pipefail
program=$1; output=$2
"$program" & pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# No window manager runs here, so the outer frame is the window itself at 50, 50; an
# empty screen is one colour, so the window has shown once that area is not.
shown() {
  import -window root -crop 737x502+50+50 +repage "$output"
  awk -v d="$(identify -format '%[fx:standard_deviation]' "$output")" 'BEGIN { exit !(d > 0.01) }'
}
for _ in $(seq 1 100); do
  shown && break
  sleep 0.1
done
shown || { echo "the window did not appear"; exit 1; }
sleep 1  # let the first paint settle
import -window root -crop 737x502+50+50 +repage "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
INNER
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 60 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$program" "$output"

echo "screenshot: $output"
