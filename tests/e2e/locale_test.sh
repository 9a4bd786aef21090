# In a locale that is not UTF-8 the program sends 7-bit bytes only: boxes in
# the terminal's line-drawing set, ASCII look-alikes for the rest. The bytes
# the pane gets are recorded from the first one on; on the screen tmux keeps,
# the boxes are cells of the line-drawing set (SO...SI in capture-pane -e)
# and nothing is above 127.
source "$(dirname "$0")/lib.sh"

for term in tmux-256color xterm-256color linux; do
  rm -f go sent status
  # The program waits for the recording to begin.
  start tmux-256color "while [ ! -e go ]; do sleep 0.05; done; env LANG=C LC_ALL=C TERM=$term '$BIN'; echo \$? > status; sleep 60"
  tm pipe-pane -o "cat > '$WORK/sent'"
  touch go
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Personal Information"
  wait_for "Please Enter Your Full Name"
  # A recording that caught nothing would pass the check below on nothing.
  for _ in $(seq 50); do grep -q "Personal Information" sent 2>/dev/null && break; sleep 0.1; done
  grep -q "Personal Information" sent || fail "$term: the recording holds no frame ($(wc -c < sent 2>/dev/null || echo no) bytes)"
  LC_ALL=C grep -q $'[\x80-\xff]' sent && fail "$term: a byte above 127 was sent: $(LC_ALL=C grep -ao $'[\x80-\xff]' sent | head -3 | od -An -tx1)"
  shown=$(tm capture-pane -p -e)
  grep -q $'\x0elq' <<<"$shown" || grep -q $'\e(0lq' <<<"$shown" ||
    fail "$term: the about box is not in the line-drawing set: $(head -1 <<<"$shown" | cat -v)"
  LC_ALL=C grep -q $'[\x80-\xff]' <<<"$shown" && fail "$term: the screen shows a character beyond ASCII"
  go_to_closing_page
  wait_for "For a custom created copy of JOINKIT"
  tm send-keys Enter
  wait_for_file status
  [ "$(cat status)" = 0 ] || fail "$term: exit status $(cat status)"
  tm kill-server
done
echo PASS
