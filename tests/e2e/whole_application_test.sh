#!/usr/bin/env bash
# A whole application typed into the real program in tmux, key by key with
# tmux's own key names, through both forms, the mailer list and the
# questions; the exit status and TAVIX.APP must come out exactly right.
#
# Each step waits for the screen to show the result of the keys before it, so
# a key that the terminal console misreads fails at the step where it went
# wrong, with the screen as it was. Nothing is typed after a lone Escape until
# the screen shows it was taken as Escape, since a following key's bytes
# would otherwise join it into one sequence.
#
# A second argument gives the terminal's size (80x25 unless given): a smaller
# one shows the screen through a view, and the run must come out the same.
set -u
BIN=$(readlink -f "$1")
SIZE=${2:-80x25}
[ -x "$BIN" ] || { echo "FAIL: no program at $1"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

SOCK="joinkit-whole-application-$$-$RANDOM"
WORK=$(mktemp -d)
# The run's draft is kept in its own folder, never in the home folder.
export XDG_STATE_HOME="$WORK/state"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
cd "$WORK" || exit 1

tm() { tmux -L "$SOCK" -f /dev/null "$@"; }
# kill-server leaves the socket file behind.
SOCK_PATH=""
cleanup() {
  tm kill-server >/dev/null 2>&1
  [ -n "$SOCK_PATH" ] && rm -f "$SOCK_PATH"
  cd / && rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

STEP="starting"
fail() {
  echo "FAIL at step '$STEP': $*"
  echo "--- TERM inside tmux: $(tm show -gv default-terminal 2>/dev/null)"
  echo "--- screen:"
  tm capture-pane -p 2>/dev/null
  exit 1
}

# Generous, because ctest may run this beside many other tests at once.
TIMEOUT_S=30

# Waits for a fixed text somewhere on the screen.
# A terminal narrower than the screen may end a row just after the text,
# where the frame's edge would stand.
wait_for() {
  local deadline=$((SECONDS + TIMEOUT_S)) text=$1
  ((${SIZE%x*} < 80)) && text=${text%"${text##*[! ]}"}
  while ((SECONDS < deadline)); do
    tm capture-pane -p 2>/dev/null | grep -Fq -- "$text" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

wait_for_file() {
  local deadline=$((SECONDS + TIMEOUT_S))
  while ((SECONDS < deadline)); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "timed out waiting for the file $1"
}

step() { STEP=$1; }
keys() { tm send-keys "$@" || fail "send-keys $*"; }
# Literal text: every character is a key of its own.
type_text() { tm send-keys -l -- "$1" || fail "send-keys -l $1"; }

# The program's exit status goes to a file; the pane then stays open so that
# a failure can still show the last screen.
tm start-server \; set -g exit-empty off \; \
  new-session -d -x "${SIZE%x*}" -y "${SIZE#*x}" -c "$WORK" \
  "cd '$WORK' && '$BIN'; echo \$? > '$WORK/status'; sleep 600" </dev/null ||
  fail "tmux did not start"
SOCK_PATH=$(tm display -p '#{socket_path}')

step "about page"
wait_for "Please Press [ENTER]"
wait_for "downloaded from ftp.example.net"
keys Enter

# Rows of the form while the bar rests on them (":") or while editing (">").
step "personal form"
wait_for "Personal Information"
wait_for "Please Enter Your Full Name."

step "full name: Ctrl-Left"
keys Enter
wait_for "Your Full Name       > "
type_text "Jane Smith"
keys C-Left
type_text "Q. "
wait_for "> Jane Q. Smith"
keys Enter
wait_for "Your Full Name       : Jane Q. Smith "

step "street address: Ctrl-Right, Home, Ins overwrite"
keys Down
wait_for "Please Enter Your Street Address"
keys Enter
type_text "12 Elm Street"
keys Home C-Right
type_text "North "
keys Home IC
type_text "34"
wait_for "> 34 North Elm Street"
keys Enter
wait_for "Street Address       : 34 North Elm Street "

step "city: Ctrl-End keeps the blanks"
keys Down Enter
type_text "Springfield, XX junk"
wait_for "> Springfield, XX junk"
keys C-Left C-End Enter
wait_for "City, State          : Springfield, XX   "

step "zip code: End on a second edit"
keys Down Enter
type_text "97999"
keys Enter
wait_for "Zip Code             : 97999 "
keys Enter End
type_text "-1234"
keys Enter
wait_for "Zip Code             : 97999-1234 "

step "zip code: Escape brings the text back"
keys Enter End
type_text "000"
wait_for "> 97999-1234000"
keys Escape
wait_for "Zip Code             : 97999-1234 "

step "birthday: Ctrl-P colour code"
keys Down Enter
wait_for "Birthday [optional]  > "
keys C-p
wait_for "Enter Sequence:"
wait_for ">070"
type_text "14"
wait_for ">140"
keys Enter
wait_for "> %140%"
type_text "01/02/1970"
keys Enter
wait_for "Birthday [optional]  : %140%01/02/1970 "

step "voice phone: Left, Backspace, Right, Del"
keys Down Enter
type_text "555 012x3"
keys Left BSpace
wait_for "> 555 0123"
keys Home Right Right Right DC
type_text "-"
wait_for "> 555-0123"
keys Enter
wait_for "Voice Phone Number   : 555-0123 "
keys Down
wait_for "Press [ENTER] To continue"
keys Enter

step "BBS form"
wait_for "BBS Information"
wait_for "Please Enter Your BBS Name"
keys Enter
type_text "Harbor Lights"
keys Enter
wait_for "BBS Name             : Harbor Lights "
keys Down Enter
type_text "555-0188"
keys Enter Down Enter
type_text "28.8k V.34"
keys Enter
wait_for "Modem Type       #1  : 28.8k V.34 "

step "BBS form: Up goes back to a field"
keys Up
wait_for "BBS Phone Number #1  : 555-0188 "
keys Enter End
type_text "/89"
keys Enter
wait_for "BBS Phone Number #1  : 555-0188/89 "

step "BBS form: the rest"
keys Down Down Down Down Enter
type_text "Nightowl 2.10"
keys Enter Down Enter
type_text "03/15/1991"
keys Enter Down Enter
type_text "1:234/567"
keys Enter Down Enter
type_text "harbor.example.net"
keys Enter
wait_for "Internet Address     : harbor.example.net "
wait_for "BBS Software/Version : Nightowl 2.10 "
wait_for "BBS Start Date       : 03/15/1991 "
wait_for "Fido Net Node Number : 1:234/567 "
keys Down
wait_for "Continue             :"
keys Enter

# Row 5 shows BeeMail but the file gets the stored name, ExpressMail.
step "mailer list"
wait_for "Which Front-End Do You Use?"
wait_for "XE       BeeMail"
keys Down Down Down Down Enter

step "question 1 (y)"
wait_for "Would you be willing to be a Hub or Host? Yes"
keys y
step "question 2 (n)"
wait_for "Would you like more information on Tavix's InterBBS Games? Yes"
keys n
step "question 3 (y) and the sub-domain"
wait_for "Would you like internet E-Mail access for your BBS? Yes"
keys y
wait_for "Please enter a preferred sub-domain name?"
type_text "harbor"
keys Enter
step "question 4 (n)"
wait_for "Would you be willing to be a moderator of an echo? Yes"
keys n

step "closing page"
wait_for "Creating TAVIX.APP........."
wait_for "For a custom created copy of JOINKIT"
keys Enter
wait_for_file "$WORK/status"
[ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status")"

step "TAVIX.APP"
[ -f TAVIX.APP ] || fail "no TAVIX.APP in the working directory"
sed 's/$/\r/' > expected <<'EOF'
Tavix Application v1.30 (05/02/96)
Made with Joinkit, the Tavix membership application program
 
-----------------------------------------------
Your Name    - Jane Q. Smith
Address      - 34 North Elm Street
City, St     - Springfield, XX     
Zip Code     - 97999-1234
Birthday     - %140%01/02/1970
Voice Phone  - 555-0123
-----------------------------------------------
BBS Name     - Harbor Lights
BBS Phone  1 - 555-0188/89
Modem Type 1 - 28.8k V.34
BBS Phone  2 - 
Modem Type 2 - 
Software/Ver - Nightowl 2.10
Mailer       -  XE        ExpressMail       
Internet     - harbor.example.net
Fidonet Node - 1:234/567
Start Date   - 03/15/1991
Sub-Domain   - harbor
-----------------------------------------------
Are you willing to be a HUB or Host?                   TRUE
Would you like more information on Tavix's BRE game?   FALSE
Would you like InterNet E-Mail Access for your BBS?    TRUE
Would you be willing to become a moderator of an echo? FALSE
-----------------------------------------------
For Internal Use Only:

Node Number   : 517:  
Host Number   : 517:  
E-Mail Domain :       
Date Processed:       

Please include this text file in a message to your nearest coordinator
EOF
if ! cmp -s expected TAVIX.APP; then
  echo "FAIL: TAVIX.APP differs from what was typed (< expected, > written):"
  diff <(cat -A expected) <(cat -A TAVIX.APP)
  exit 1
fi
echo PASS
