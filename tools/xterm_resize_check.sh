#!/usr/bin/env bash
# By hand: joinkit in a real xterm on a virtual X display, editing a field
# while the window is resized 50 times within a second, then shrunk below
# 80x25 (the notice) and grown back. After each, the cursor (drawn in red)
# must show as the insert-mode bar. script(1) between xterm and joinkit
# records what the program sent, so the redraws can be counted.
#
#   tools/xterm_resize_check.sh path/to/joinkit
#
# Needs (Debian): xvfb xterm x11-utils x11-apps xdotool fonts-dejavu-core
set -u
BIN=$(readlink -f "$1")
WORK=$(mktemp -d)
# The session ended part way leaves its draft here, not in the home folder.
export XDG_STATE_HOME="$WORK/state"
cd "$WORK" || exit 1
PIDS=()
# script(1) outlives the xterm it runs in, and joinkit with it: they go first.
cleanup() {
  [ ${#PIDS[@]} -gt 1 ] && kill $(pgrep -P "${PIDS[1]}") 2>/dev/null
  kill "${PIDS[@]}" 2>/dev/null
  cd / && rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>display 2>xvfb.log &
PIDS+=($!)
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
export DISPLAY=":$(cat display)"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX STY

xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 11 -cr red -e script -qfc "$BIN" "$WORK/out.log" &
PIDS+=($!)
WID=
for _ in $(seq 100); do
  WID=$(xdotool search --pid "${PIDS[1]}" 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "no xterm window"; exit 1; }
sleep 1.5
xdotool windowfocus --sync "$WID" 2>/dev/null
read -r W0 H0 < <(xwininfo -id "$WID" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
# The about page, then the editor of the first field (insert mode, a bar).
xdotool key Return
sleep 0.5
xdotool key Return
sleep 0.5

clears() { grep -aoF $'\e[H\e[2J' out.log | wc -l; }
# The cursor's red pixels: their box is the shape (a bar is narrow and tall).
# It blinks, so several looks.
cursor() {
  local found=none
  for i in 1 2 3 4 5 6; do
    xwd -silent -id "$WID" > shot.xwd
    box=$(python3 - shot.xwd <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', d[:100])
size, w, hgt, order, bpp, bpl, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
off, step, pts = size + ncolors * 12, bpp // 8, []
for y in range(hgt):
    row = d[off + y * bpl: off + y * bpl + w * step]
    for x in range(w):
        p = row[x * step:(x + 1) * step]
        r, g, b = (p[2], p[1], p[0]) if order == 0 else (p[-3], p[-2], p[-1])
        if r > 200 and g < 60 and b < 60: pts.append((x, y))
if pts:
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    print("%dx%d px at %d,%d" % (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, min(xs), min(ys)))
PY
)
    [ -n "$box" ] && { found=$box; break; }
    sleep 0.25
  done
  echo "$found"
}

start=$(clears)
t0=$(date +%s.%N)
for i in $(seq 50); do
  if [ $((i % 2)) = 1 ]; then xdotool windowsize "$WID" $((W0 - 150)) $((H0 - 80)); else xdotool windowsize "$WID" $((W0 + 100)) $((H0 + 60)); fi
  sleep 0.012
done
xdotool windowsize "$WID" "$W0" "$H0"
t1=$(date +%s.%N)
sleep 1
echo "50 resizes in $(echo "$t1 - $t0" | bc) s: $(($(clears) - start)) redraws; cursor: $(cursor)"

xdotool windowsize "$WID" $((W0 * 60 / 80)) $((H0 * 20 / 25))
sleep 1
xdotool windowsize "$WID" "$W0" "$H0"
sleep 1
echo "to 60x20 and back: cursor: $(cursor)"
