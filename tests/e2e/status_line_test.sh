# A session in a tmux as it comes, its status line on, inside an 80x25
# terminal: the program's pane is 80x24, and the run goes through every
# screen to the closing page and its file.
source "$(dirname "$0")/lib.sh"

INNER="$SOCK_BASE-inner"
inner() { tmux -L "$INNER" "$@"; }
trap 'inner kill-server 2>/dev/null; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$INNER"; cleanup' EXIT

start tmux-256color "tmux -L '$INNER' -f /dev/null new-session \"'$BIN'; echo \\\$? > status; sleep 60\""
wait_for "Press \[ENTER\]"
[ "$(inner display -p '#{pane_width}x#{pane_height} #{status}')" = "80x24 on" ] ||
  fail "the inner pane is $(inner display -p '#{pane_width}x#{pane_height} status #{status}')"
screen_text | grep -q "Joinkit needs a terminal" && fail "the size notice at 80x24"
# Each key once the screen it was meant for has gone, so that none is left
# over for the closing page through the two terminals' delay.
last=""
for _ in $(seq 80); do
  text=$(inner capture-pane -p)
  grep -q "For a custom created copy of JOINKIT" <<<"$text" && break
  if [ "$text" != "$last" ] && ! grep -q "Creating TAVIX" <<<"$text"; then
    if grep -q "Press \[ENTER\]" <<<"$text"; then tm send-keys Enter; else tm send-keys Escape; fi
    last=$text
  fi
  sleep 0.2
done
grep -q "For a custom created copy of JOINKIT" <<<"$text" || fail "the closing page never came"
tm send-keys Enter
wait_for_file status
[ "$(cat status)" = 0 ] || fail "exit status $(cat status)"
[ "$(wc -l < TAVIX.APP)" = 36 ] || fail "TAVIX.APP has $(wc -l < TAVIX.APP) lines"
echo PASS
