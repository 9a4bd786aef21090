# Ctrl-C, Ctrl-Z, SIGHUP and every other signal that ends a process (a few
# of each kind here; the pty tests run the whole table): each leaves the
# terminal modes exactly as they were, the alternate screen left and the
# cursor shown, and ends (or stops) the way the signal means; a hangup is the
# keyboard gone, the device read fault 161.
source "$(dirname "$0")/lib.sh"

# Runs the program under sh, which writes its status and the modes after.
run_program() {
  rm -f before after status pid
  start tmux-256color "stty -g > before; sh -c 'echo \$\$ > pid; exec \"$BIN\"'; echo \$? > status; stty -g > after; sleep 60"
  wait_for "Press \[ENTER\]"
}

expect_end() {
  local what=$1 want=$2
  wait_for_file status
  [ "$(cat status)" = "$want" ] || fail "$what: exit status $(cat status), wanted $want"
  wait_for_file after
  cmp -s before after || fail "$what: terminal modes changed: $(cat before) -> $(cat after)"
  expect_terminal_back "$what"
  tm kill-server
}

run_program
tm send-keys C-c
expect_end "Ctrl-C" 255
run_program
tm send-keys C-c
wait_for "^\^C$"
tm kill-server

for signal in TERM:143 HUP:161 SEGV:139 ABRT:134 QUIT:131 PIPE:141 USR1:138 ALRM:142 XCPU:152 PWR:158; do
  run_program
  kill -"${signal%%:*}" "$(cat pid)"
  expect_end "SIG${signal%%:*}" "${signal##*:}"
done

# The terminal goes away under an interactive shell, which forwards SIGHUP to
# its jobs as it ends: still the hangup's 161. (The wrapper survives the
# SIGHUP to write the status; the program gets it at its default.)
rm -f status
start tmux-256color "bash --norc --noprofile -i"
wait_for "^bash.*[#$]"
tm send-keys "sh -c \"trap true HUP; '$BIN'; echo \\\$? > status\"" Enter
wait_for "Press \[ENTER\]"
tm kill-server
wait_for_file status
[ "$(cat status)" = 161 ] || fail "hangup under bash: exit status $(cat status), wanted 161"

# Ctrl-Z under a job-control shell: the shell gets its modes back, fg redraws.
start tmux-256color "bash --norc --noprofile -i"
wait_for "^bash.*[#$]"
tm send-keys "stty -g > before; '$BIN'" Enter
wait_for "Press \[ENTER\]"
tm send-keys C-z
wait_for "Stopped"
expect_terminal_back "Ctrl-Z"
tm send-keys "stty -g > stopped" Enter
wait_for_file stopped
cmp -s before stopped || fail "Ctrl-Z: modes while stopped $(cat stopped), before $(cat before)"
# In the background it stops again as soon as it would take the terminal
# (SIGTTOU), leaving the shell's modes alone.
tm send-keys "bg" Enter
tm send-keys "sleep 0.5; jobs > jobs; stty -g > background" Enter
wait_for_file background
grep -q "Stopped" jobs || fail "bg: the program runs on in the background: $(cat jobs)"
cmp -s before background || fail "bg: modes $(cat background), before $(cat before)"
tm send-keys "clear; fg" Enter
wait_for "Press \[ENTER\]"
screen_text | grep -q "Quillfeather Software (TM)" || fail "fg did not redraw the whole screen"
# A second Ctrl-Z after fg: the suspend is handled again, not left to the
# default stop that would keep the program's modes.
tm send-keys C-z
wait_for "Stopped"
expect_terminal_back "second Ctrl-Z"
tm send-keys "stty -g > stopped-again" Enter
wait_for_file stopped-again
cmp -s before stopped-again || fail "second Ctrl-Z: modes while stopped $(cat stopped-again), before $(cat before)"
tm send-keys "clear; fg" Enter
wait_for "Press \[ENTER\]"
echo PASS
