# The mouse in tmux with --mouse: tmux is known to report it in the SGR
# form, so the program turns the modes on (tmux's own flags for the pane
# show them), the reports go in as tmux would pass them on, and the file
# holds what was clicked and typed. The modes are off once the program has
# ended; without --mouse they are never on.
source "$(dirname "$0")/lib.sh"

report() { tm send-keys -l "$(printf '\033[<%d;%d;%d%s' "$@")"; }
click() { report 0 "$1" "$2" M; report 0 "$1" "$2" m; }
wheel_down() { report 65 "$1" "$2" M; }
flags() { tm display -p '#{mouse_any_flag}#{mouse_sgr_flag}'; }
wait_for_flags() {
  for _ in $(seq 50); do
    [ "$(flags)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the pane's mouse flags are $(flags), wanted $1"
}

rm -f TAVIX.APP
start tmux-256color "'$BIN' --mouse; sleep 60"
wait_for "Press \[ENTER\]"
wait_for_flags 11 "at the start"
click 40 12
wait_for "Your Full Name"
# The third row, City and State, opens for editing.
click 10 13
wait_for "City, State          >"
tm send-keys -l "Springfield"
wait_for "Springfield"
# Continue ends the edit as Enter would, then the form.
click 10 17
wait_for "BBS Name"
tm send-keys Escape
wait_for "Which Front-End"
wheel_down 30 10
wheel_down 30 10
for _ in $(seq 50); do
  tm capture-pane -pe | grep "XC       Opus" | grep -q '\[44m' && break
  sleep 0.1
done
tm capture-pane -pe | grep "XC       Opus" | grep -q '\[44m' || fail "the wheel did not bring the bar to Opus"
# Row 17 of the list, on screen row 20.
click 30 20
wait_for "Hub or Host"
click 44 16
wait_for "InterBBS Games"
tm send-keys n
wait_for "E-Mail access"
tm send-keys n
wait_for "moderator"
tm send-keys n
wait_for "Thank you"
click 1 1
wait_for_file TAVIX.APP
expect_terminal_back "after the last click"
wait_for_flags 00 "after the end"
grep -aq "^City, St     - Springfield"$'\r'"\$" TAVIX.APP || fail "city line: $(grep -a '^City' TAVIX.APP | cat -v)"
grep -aq "^Mailer       -  XF        PCBoard Front-End "$'\r'"\$" TAVIX.APP ||
  fail "mailer line: $(grep -a '^Mailer' TAVIX.APP | cat -v)"
grep -aq "^Are you willing to be a HUB or Host? *TRUE"$'\r'"\$" TAVIX.APP || fail "the first answer is not TRUE"

# Without the option the pane never has a mouse mode, and a report that
# comes anyway is no key: the about page stays.
start tmux-256color "'$BIN'; sleep 60"
wait_for "Press \[ENTER\]"
sleep 0.5
[ "$(flags)" = 00 ] || fail "without --mouse the pane's mouse flags are $(flags)"
click 40 12
sleep 0.5
screen_text | grep -q "Press \[ENTER\]" || fail "a click without --mouse left the about page"
echo PASS
