# A whole run in a real terminal: the screens come up, the closing page
# follows, a key ends the program with status 0, TAVIX.APP has its 36 lines
# and the terminal is back as it was: modes, cursor, main screen. A run-time
# error (TAVIX.APP is a directory) puts the terminal back the same way.
source "$(dirname "$0")/lib.sh"

for term in tmux-256color screen; do
  rm -f TAVIX.APP before after status
  start "$term" "stty -g > before; '$BIN'; echo \$? > status; stty -g > after; sleep 60"
  wait_for "Press \[ENTER\]"
  go_to_closing_page
  wait_for "Creating TAVIX\.APP\.{9}"
  wait_for "For a custom created copy of JOINKIT"
  tm send-keys Enter
  wait_for_file status
  [ "$(cat status)" = 0 ] || fail "$term: exit status $(cat status)"
  wait_for_file after
  cmp -s before after || fail "$term: terminal modes changed: $(cat before) -> $(cat after)"
  expect_terminal_back "$term"
  [ "$(wc -l < TAVIX.APP)" = 36 ] || fail "$term: TAVIX.APP has $(wc -l < TAVIX.APP) lines"
  tm kill-server
done
rm -f TAVIX.APP before after status
mkdir TAVIX.APP
start tmux-256color "stty -g > before; '$BIN'; echo \$? > status; stty -g > after; sleep 60"
wait_for "Press \[ENTER\]"
for _ in $(seq 60); do
  [ -e status ] && break
  if screen_text | grep -q "Press \[ENTER\]"; then tm send-keys Enter; else tm send-keys Escape; fi
  sleep 0.3
done
wait_for_file status
[ "$(cat status)" = 5 ] || fail "run-time error: exit status $(cat status), wanted 5"
wait_for "^Runtime error 005 at 0002:0011\.$"
wait_for_file after
cmp -s before after || fail "run-time error: terminal modes changed: $(cat before) -> $(cat after)"
expect_terminal_back "run-time error"
echo PASS
