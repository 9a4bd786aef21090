# A whole run in a real terminal: the screens come up, the closing page
# follows, a key ends the program with status 0, TAVIX.APP has its 36 lines
# and the terminal modes are exactly what they were.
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
  [ "$(wc -l < TAVIX.APP)" = 36 ] || fail "$term: TAVIX.APP has $(wc -l < TAVIX.APP) lines"
  tm kill-server
done
echo PASS
