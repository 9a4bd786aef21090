# Resizing: a terminal of 40x12 or more shows the screen through a view, a
# smaller one a notice with its size, the size needed and the way out;
# growing back brings the screen back intact; keys typed meanwhile wait for
# the screen, Ctrl-C still quits. A storm of resizes costs a redraw or two,
# and the cursor comes back as the editor has it.
source "$(dirname "$0")/lib.sh"

# The notice wraps at word breaks, so it is read as one line.
notice() { screen_text | tr -s ' \n' ' '; }
wait_for_notice() {
  for _ in $(seq 100); do
    notice | grep -Fq -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for the notice: $1"
}
no_notice() { ! screen_text | grep -q "Joinkit needs a terminal"; }

start tmux-256color "'$BIN'; echo \$? > status; sleep 60"
wait_for "Press \[ENTER\]"
sleep 0.3
about=$(screen_text | sed "s/ *$//")

tm resize-window -x 30 -y 10
wait_for_notice "Joinkit needs a terminal of at least 40x12; this one is 30x10. Enlarge it, or press Ctrl-C to quit."
screen_text | awk 'length > 30 { exit 1 }' || fail "the notice runs past the 30 columns"
tm resize-window -x 100 -y 30
wait_for "Press \[ENTER\]"
sleep 0.3
[ "$(screen_text | head -25 | sed "s/ *$//")" = "$about" ] || fail "the about page did not come back whole"

# One short of the minimum either way shows the notice; the minimum and
# 80x24 show the screen, the help line last.
for size in 39x12 40x11; do
  tm resize-window -x "${size%x*}" -y "${size#*x}"
  wait_for_notice "this one is $size."
done
for size in 40x12 80x24; do
  tm resize-window -x "${size%x*}" -y "${size#*x}"
  wait_for "^Please Press \[ENTER\]"
  sleep 0.3
  no_notice || fail "the notice at $size"
  [ "$(screen_text | tail -1 | sed "s/ *$//")" = "Please Press [ENTER]" ] || fail "the help line is not last at $size"
done
# At 80x24 only a blank row is left out of the about page.
[ "$(screen_text | sed "s/ *$//" | grep -v '^$')" = "$(grep -v '^$' <<<"$about")" ] ||
  fail "80x24 left out more than a blank row"

# Enter typed on the notice waits for the screen, and acts once it is back.
tm resize-window -x 30 -y 10
wait_for_notice "this one is 30x10"
tm send-keys Enter
sleep 0.5
tm resize-window -x 80 -y 25
wait_for "Your Full Name"

# Ctrl-C from the notice ends the program as Ctrl-C anywhere does.
tm resize-window -x 30 -y 10
wait_for_notice "this one is 30x10"
tm send-keys C-c
wait_for_file status
[ "$(cat status)" = 255 ] || fail "Ctrl-C on the notice: exit status $(cat status), wanted 255"

# Fifty resizes within a second while a field is being edited in insert
# mode (the bar cursor, DECSCUSR 5), with the output logged to count the redraws.
rm -f status
start tmux-256color "'$BIN'; sleep 60"
wait_for "Press \[ENTER\]"
tm send-keys Enter
wait_for "Your Full Name"
tm send-keys Enter
sleep 0.3
tm pipe-pane -o "cat > $WORK/storm.log"
sleep 0.2
storm_start=$(date +%s%N)
for i in $(seq 50); do
  tm resize-window -x $((70 + (i % 2) * 30)) -y $((22 + (i % 2) * 8))
  sleep 0.005
done
tm resize-window -x 80 -y 25
storm_ms=$((($(date +%s%N) - storm_start) / 1000000))
wait_for "Please Enter Your Full Name"
sleep 0.5
tm pipe-pane
# tmux passes a resize on to the pane at most every quarter second, so the
# program sees a few of the fifty (more where a busy machine stretches the
# storm); each of those may cost one redraw, each begins with
# tmux-256color's clear.
clears=$(grep -aoF $'\e[H\e[J' storm.log | wc -l)
most=$((2 + storm_ms / 250))
[ "$clears" -ge 1 ] && [ "$clears" -le "$most" ] || fail "the resize storm of $storm_ms ms cost $clears redraws"
[ "$(tm display -p '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden after the resize storm"
# After the last redraw: the cursor shown, then in the bar shape of insert.
last=$(awk 'BEGIN { RS = "\033\\[H\033\\[J" } { r = $0 } END { printf "%s", r }' storm.log | cat -v)
grep -q '\^\[\[?25h' <<<"$last" || fail "the last redraw does not show the cursor: $last"
grep -q '\^\[\[5 q' <<<"$last" || fail "the last redraw does not set the insert shape: $last"

# Typing through a burst between 80x25 and 80x24: every letter lands in the
# field, in order, at whichever size it was typed.
tm send-keys Escape
wait_for "Your Full Name       : "
tm send-keys Enter
wait_for "Your Full Name       > "
typed=""
for i in $(seq 26); do
  tm resize-window -x 80 -y $((24 + i % 2))
  letter=$(printf "\\$(printf %03o $((96 + i)))")
  tm send-keys -l "$letter"
  typed+=$letter
  sleep 0.01
done
tm resize-window -x 80 -y 24
wait_for "Your Full Name       > $typed"
tm send-keys Enter
wait_for "Your Full Name       : $typed"
echo PASS
