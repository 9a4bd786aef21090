#!/usr/bin/env bash
# Makes the README's screenshots from a real terminal: joinkit runs in a tmux
# session that an xterm on a virtual X display is attached to; keys go in
# with tmux send-keys, and each PNG is taken from the xterm window.
#
#   tools/screenshots.sh [--no-color] [path/to/joinkit]
#
# Without a path it builds joinkit in build-shots/. Writes
# docs/screenshots/{about,form,mailers}.png, or with --no-color the same
# screens in the monochrome look (NO_COLOR=1) as {about,form,mailers}-mono.png.
#
# Needs (Debian): xvfb xterm x11-utils imagemagick fonts-dejavu-core tmux
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/docs/screenshots
LOOK=""
SUFFIX=""
if [ "${1:-}" = "--no-color" ]; then
  LOOK="NO_COLOR=1"
  SUFFIX="-mono"
  shift
fi

missing=()
for tool in Xvfb:xvfb xterm:xterm import:imagemagick tmux:tmux fc-list:fontconfig xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
# grep reads fc-list to its end: -q would leave it to a SIGPIPE that pipefail
# reports as a missing font.
if [ ${#missing[@]} -eq 0 ] && ! fc-list | grep "DejaVu Sans Mono" >/dev/null; then missing+=(fonts-dejavu-core); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "screenshots: missing packages; install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

if [ $# -ge 1 ]; then
  BIN=$(readlink -f "$1")
else
  cmake -S "$ROOT" -B "$ROOT/build-shots" >/dev/null
  cmake --build "$ROOT/build-shots" --target joinkit >/dev/null
  BIN=$ROOT/build-shots/joinkit
fi
[ -x "$BIN" ] || { echo "screenshots: no program at $BIN" >&2; exit 1; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
WORK=$(mktemp -d)
# The sessions shot part way leave their drafts here, not in the home folder.
export XDG_STATE_HOME="$WORK/state"
SOCK="joinkit-shots-$$"
XVFB_PID=""
XTERM_PID=""

tm() { tmux -L "$SOCK" -f /dev/null "$@"; }
# kill-server leaves the socket file behind.
SOCK_PATH=""
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  if [ -n "$SOCK_PATH" ]; then rm -f "$SOCK_PATH"; fi
  if [ -n "$XTERM_PID" ]; then kill "$XTERM_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $*" >&2
  tm capture-pane -p >&2 2>/dev/null || true
  exit 1
}

wait_for() {
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    tm capture-pane -p 2>/dev/null | grep -Fq -- "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

# Xvfb picks a free display itself and reports its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || fail "the X display $DISPLAY does not answer"

tm start-server \; set -g exit-empty off \; set -g status off \; \
  new-session -d -x 80 -y 25 -c "$WORK" "env $LOOK '$BIN'; sleep 600" </dev/null
SOCK_PATH=$(tm display -p '#{socket_path}')

# At 11.5 points Debian 12's DejaVu Sans Mono fills xterm's cells with its block
# and line glyphs exactly; at 12 or 14 thin gaps run between the logo's rows.
xterm -geometry 80x25+0+0 -b 6 -bg black -fg '#a8a8a8' -fa "DejaVu Sans Mono" -fs 11.5 \
  -u8 -tn xterm-256color -title joinkit -xrm "XTerm*cursorColor: #a8a8a8" \
  -e tmux -L "$SOCK" -f /dev/null attach </dev/null >"$WORK/xterm.log" 2>&1 &
XTERM_PID=$!

WINDOW=""
for _ in $(seq 100); do
  WINDOW=$(xwininfo -root -children 2>/dev/null | awk '/"joinkit"/ {print $1; exit}')
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "xterm did not open: $(cat "$WORK/xterm.log")"
# The client is attached once tmux lists it.
for _ in $(seq 100); do [ -n "$(tm list-clients 2>/dev/null)" ] && break; sleep 0.1; done

mkdir -p "$OUT"
shot() {
  # tmux has the new screen; give xterm a moment to paint it.
  sleep 1
  # Sixteen colours and their antialiased edges fit a small palette, which
  # keeps the files small.
  import -window "$WINDOW" +dither -colors 64 -define png:compression-level=9 "PNG8:$OUT/$1$SUFFIX.png"
  echo "wrote docs/screenshots/$1$SUFFIX.png"
}

wait_for "Please Press [ENTER]"
wait_for "downloaded from ftp.example.net"
shot about

tm send-keys Enter
wait_for "Please Enter Your Full Name."
tm send-keys Enter
tm send-keys -l "Jane Q. Smith"
tm send-keys Enter Down Enter
tm send-keys -l "34 North Elm Street"
tm send-keys Enter Down Enter
tm send-keys -l "Springfield, XX"
tm send-keys Enter Down Enter
tm send-keys -l "97999"
tm send-keys Enter Down Down Enter
tm send-keys -l "555-0123"
tm send-keys Enter Up Enter
tm send-keys -l "01/02/19"
wait_for "Birthday [optional]  > 01/02/19"
shot form

tm send-keys Enter Down Down Enter
wait_for "Please Enter Your BBS Name"
tm send-keys Escape
wait_for "Which Front-End Do You Use?"
tm send-keys Down Down Down Down
# The bar is not in the pane's text, only in its colours: a blue background
# (reverse video in the monochrome look) starts on the row before the
# mailer's code.
bar_on_row_5() {
  tm capture-pane -p -e | grep -E 'XE +BeeMail' | sed 's/XE.*//' | grep -Eq $'\e\\[([0-9]+;)*(44|48;[0-9;]+|7)m'
}
for _ in $(seq 200); do bar_on_row_5 && break; sleep 0.05; done
bar_on_row_5 || fail "the bar did not reach row 5 of the mailer list"
shot mailers
