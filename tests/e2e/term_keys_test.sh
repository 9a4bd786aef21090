# The editing keys of a form field under each TERM the program meets, as
# tmux sends them: arrows, Home, End, Ins, Del, Ctrl-Left, Ctrl-Right,
# Ctrl-End and Backspace change the field as they should, the run ends with
# status 0 and TAVIX.APP has the edited name and the answers.
source "$(dirname "$0")/lib.sh"

# Waits for the field being edited to show exactly this text.
field() { wait_for "Your Full Name       > $1( |░|$)"; }

for term in xterm-256color tmux-256color screen-256color screen linux rxvt-unicode-256color; do
  rm -f TAVIX.APP status
  start tmux-256color "env TERM=$term '$BIN'; echo \$? > status; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Your Full Name       :"
  tm send-keys Enter
  wait_for "Your Full Name       > "
  tm send-keys -l "abc def"
  field "abc def"
  tm send-keys Home X End Y
  field "Xabc defY"
  tm send-keys Left Left BSpace
  field "Xabc dfY"
  tm send-keys DC
  field "Xabc dY"
  tm send-keys C-Left W
  field "Xabc WdY"
  tm send-keys Home C-Right Q
  field "Xabc QWdY"
  # Ins: overwrite from here on.
  tm send-keys IC Home Z
  field "Zabc QWdY"
  tm send-keys End Left Left Left C-End
  field "Zabc Q   "
  tm send-keys Enter
  wait_for "Your Full Name       : Zabc Q "
  # Esc out of the forms and the list, n to every question.
  for _ in $(seq 100); do
    text=$(screen_text)
    grep -q "Creating TAVIX" <<<"$text" && break
    if grep -q "? Yes" <<<"$text"; then tm send-keys n; else tm send-keys Escape; fi
    # A lone Esc must be seen as one before the next key follows it.
    for _ in $(seq 40); do [ "$(screen_text)" != "$text" ] && break; sleep 0.05; done
  done
  wait_for "For a custom created copy of JOINKIT"
  tm send-keys Enter
  wait_for_file status
  [ "$(cat status)" = 0 ] || fail "$term: exit status $(cat status)"
  grep -aq $'^Your Name    - Zabc Q *\r$' TAVIX.APP ||
    fail "$term: name line is $(grep -a '^Your Name' TAVIX.APP | cat -A)"
  [ "$(grep -ac $'FALSE\r$' TAVIX.APP)" = 4 ] || fail "$term: the answers are not all No: $(grep -a '?' TAVIX.APP)"
  tm kill-server
done
echo PASS
