# Resizing: a terminal below 80x25 shows a notice with its size; growing back
# brings the screen back intact; a key typed meanwhile is not lost.
source "$(dirname "$0")/lib.sh"

start tmux-256color "'$BIN'; sleep 60"
wait_for "Press \[ENTER\]"
sleep 0.3
about=$(screen_text | sed "s/ *$//")

tm resize-window -x 60 -y 20
wait_for "needs an 80x25 terminal; this one is 60x20"
tm resize-window -x 100 -y 30
wait_for "Press \[ENTER\]"
sleep 0.3
[ "$(screen_text | head -25 | sed "s/ *$//")" = "$about" ] || fail "the about page did not come back whole"

tm resize-window -x 80 -y 24
wait_for "this one is 80x24"
tm send-keys Enter
sleep 0.5
screen_text | grep -q "this one is 80x24" || fail "the key ended the notice instead of waiting"
tm resize-window -x 80 -y 25
# The pane shows the notice, then the about page again, before the held
# Enter takes effect, so wait for the screen that follows it.
for _ in $(seq 100); do
  screen_text | grep -q "Please Enter Your Full Name" && break
  sleep 0.1
done
screen_text | grep -q "Please Enter Your Full Name" || fail "Enter typed while the terminal was small was lost"
echo PASS
