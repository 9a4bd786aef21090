# Shared by the end-to-end scripts: a private tmux server at 80x25 in a fresh
# directory, and helpers that wait for the screen instead of sleeping blindly.
set -u
BIN=$(readlink -f "$1")
SOCK_BASE="joinkit-$(basename "$0" .sh)-$$"
SOCK=$SOCK_BASE
STARTS=0
# The screens are under test: ACCESSIBLE would ask line by line instead.
unset ACCESSIBLE
WORK=$(mktemp -d)
# Each start keeps its drafts in a state folder of its own, so that a run a
# script ends part way is not offered to the next run in the same folder.
STATE=$(mktemp -d)
# An interactive shell a script starts keeps no history in the home folder.
export HISTFILE=
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX
cd "$WORK" || exit 1

tm() { tmux -L "$SOCK" -f /dev/null "$@"; }
# Processes started in this script's work folder: the program and its shells.
# One find over /proc: a readlink for each process would be a fork each, and
# on a small, busy machine one scan of them took seconds.
work_processes() {
  find /proc -mindepth 2 -maxdepth 2 -name cwd \( -lname "$WORK" -o -lname "$WORK/*" -o -lname "$WORK (deleted)" \) \
    2>/dev/null | cut -d/ -f3
}
cleanup() {
  tm kill-server 2>/dev/null
  # kill-server leaves the socket files behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK_BASE"-*
  # The hangup ends the program at once; only a sanitizer's exit-time check
  # can be caught by the SIGCONT that comes with it and never finish, so
  # whatever is still here after a grace is killed rather than left running.
  local left
  cd / || return
  for _ in $(seq 30); do
    left=$(work_processes)
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -n "$left" ] && kill -KILL $left 2>/dev/null
  rm -rf "$WORK" "$STATE"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tm capture-pane -p 2>/dev/null
  exit 1
}

# Starts a session running the shell command, with the given TERM inside,
# on a server of its own so that one being shut down is never reused.
start() {
  local term=$1 command=$2
  tm kill-server 2>/dev/null
  STARTS=$((STARTS + 1))
  SOCK="$SOCK_BASE-$STARTS"
  export XDG_STATE_HOME="$STATE/$STARTS"
  tm start-server \; set -g default-terminal "$term" \; set -g exit-empty off \; \
    new-session -d -x 80 -y 25 -c "$WORK" "$command" || fail "tmux did not start"
}

screen_text() { tm capture-pane -p; }

# Waits up to 10 seconds for a regular expression on the screen.
wait_for() {
  local pattern=$1
  for _ in $(seq 100); do
    screen_text | grep -Eq -- "$pattern" && return 0
    sleep 0.1
  done
  fail "timed out waiting for: $pattern"
}

wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "timed out waiting for file $1"
}

# Leaves every screen the way a hurried sysop would, Enter on the about page
# and Esc everywhere else, until the closing page begins.
go_to_closing_page() {
  for _ in $(seq 60); do
    local text
    text=$(screen_text)
    if grep -q "Creating TAVIX" <<<"$text"; then return 0; fi
    if grep -q "Press \[ENTER\]" <<<"$text"; then tm send-keys Enter; else tm send-keys Escape; fi
    sleep 0.3
  done
  fail "the closing page never came"
}

# After the program has ended: the pane is off the alternate screen and the
# cursor shows.
expect_terminal_back() {
  local what=$1 state
  for _ in $(seq 50); do
    state=$(tm display -p '#{alternate_on} #{cursor_flag}')
    [ "$state" = "0 1" ] && return 0
    sleep 0.1
  done
  fail "$what: alternate screen and cursor are '$state', wanted '0 1'"
}
