# The program inside tmux and inside GNU screen with TERM=xterm-256color and
# the multiplexer's variable (TMUX, STY) taken out of its environment, as
# after ssh, sudo or a container: every screen read back from the
# multiplexer (characters, colours, cursor) must be the one the same run
# shows with the multiplexer's own TERM and variable, where nothing can be
# mistaken. A glyph the multiplexer did not repeat, or any other sequence it
# took differently, shows as a cell that differs.
source "$(dirname "$0")/lib.sh"
command -v screen >/dev/null || { echo "FAIL: GNU screen is not installed (apt-get install screen)"; exit 1; }

# Without autodetach off, screen detaches when tmux goes and leaves the
# program running.
printf 'startup_message off\nvbell off\nautodetach off\nterm screen-256color\n' > "$WORK/screenrc"
# Sockets of a directory of our own: none of the system's, none left behind.
mkdir -m 700 "$WORK/screens" && export SCREENDIR="$WORK/screens"

# What the eye sees of each cell of an SGR capture, a line each: the glyph
# with its colours and attributes, only the background of a blank. The
# pen carries over from one line to the next in tmux's capture. Erased cells
# at a line's end are left out of the capture whatever their colour, so the
# blanks that end a line count only as blanks.
cells() {
  LC_ALL=C awk '
    BEGIN { fg = bg = -1; bold = blink = rev = 0 }
    function cell(glyph) {
      ++count
      blank[count] = glyph == " " && !rev
      if (blank[count]) shown[count] = NR ": blank on " bg
      else shown[count] = NR ": " glyph " " fg " on " bg (bold ? " bold" : "") (blink ? " blink" : "") (rev ? " reverse" : "")
    }
    function flush(   last, i) {
      for (last = count; last > 0 && blank[last]; --last) {}
      for (i = 1; i <= last; ++i) print shown[i]
      print NR ": blanks to the end"
      count = 0
    }
    {
      line = $0; count = 0
      while (length(line) > 0) {
        if (match(line, /^\033\[[0-9;:]*m/)) {
          params = substr(line, 3, RLENGTH - 3); line = substr(line, RLENGTH + 1)
          gsub(":", ";", params); if (params == "") params = "0"
          n = split(params, p, ";")
          for (i = 1; i <= n; i++) {
            v = p[i] + 0
            if (v == 0) { fg = bg = -1; bold = blink = rev = 0 }
            else if (v == 1) bold = 1; else if (v == 22) bold = 0
            else if (v == 5) blink = 1; else if (v == 25) blink = 0
            else if (v == 7) rev = 1; else if (v == 27) rev = 0
            else if (v >= 30 && v <= 37) fg = v - 30; else if (v == 39) fg = -1
            else if (v >= 40 && v <= 47) bg = v - 40; else if (v == 49) bg = -1
            else if (v >= 90 && v <= 97) fg = v - 82; else if (v >= 100 && v <= 107) bg = v - 92
            else if ((v == 38 || v == 48) && p[i + 1] == 5) { if (v == 38) fg = p[i + 2]; else bg = p[i + 2]; i += 2 }
          }
          continue
        }
        c = substr(line, 1, 1); line = substr(line, 2)
        # UTF-8 continuation bytes belong to the glyph before them.
        while (length(line) > 0 && substr(line, 1, 1) >= "\200" && substr(line, 1, 1) < "\300") {
          c = c substr(line, 1, 1); line = substr(line, 2)
        }
        cell(c)
      }
      flush()
    }'
}

# The pane's cells as seen, and the cursor, once the screen has settled.
snapshot() {
  local before="" now
  for _ in $(seq 50); do
    now="$(tm capture-pane -p -e | cells)
cursor $(tm display -p '#{?cursor_flag,#{cursor_x} #{cursor_y},hidden}')"
    [ "$now" = "$before" ] && { printf '%s\n' "$now"; return; }
    before=$now
    sleep 0.2
  done
  fail "the screen never settled"
}

# One run through the about page, a field typed into and the mailer list;
# $1 names it, $2 is the command that starts the program.
run_through() {
  local name=$1 command=$2
  start tmux-256color "$command; sleep 60"
  wait_for "Press \[ENTER\]"
  snapshot > "$WORK/$name.about"
  tm send-keys Enter
  wait_for "Please Enter Your Full Name"
  tm send-keys Enter
  sleep 0.3
  tm send-keys -l "Dorian Vale"
  tm send-keys Left Left Left Left BSpace
  wait_for "> DorianVale"
  snapshot > "$WORK/$name.editing"
  tm send-keys Enter
  wait_for "Your Full Name       : DorianVale"
  tm send-keys Escape
  wait_for "BBS Information"
  tm send-keys Escape
  wait_for "Which Front-End Do You Use\?"
  snapshot > "$WORK/$name.mailers"
  tm kill-server
}

expect_same() {
  local what=$1 known=$2 tried=$3 page
  for page in about editing mailers; do
    if ! cmp -s "$WORK/$known.$page" "$WORK/$tried.$page"; then
      echo "FAIL: $what: the $page screen differs from the one with the multiplexer's own TERM"
      diff "$WORK/$known.$page" "$WORK/$tried.$page" | head -20
      exit 1
    fi
  done
}

run_through tmux-known "'$BIN'"
run_through tmux-hidden "env -u TMUX -u TERM_PROGRAM TERM=xterm-256color '$BIN'"
expect_same "tmux without TMUX" tmux-known tmux-hidden

in_screen() { echo "screen -c '$WORK/screenrc' -S joinkit-$$ $1"; }
run_through screen-known "$(in_screen "'$BIN'")"
run_through screen-hidden "$(in_screen "env -u STY TERM=xterm-256color '$BIN'")"
expect_same "screen without STY" screen-known screen-hidden

echo PASS
