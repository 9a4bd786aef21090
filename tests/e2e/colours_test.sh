# The DOS colours as the terminal gets them, read back from tmux's own
# rendering of the pane (capture-pane -e) at the Personal Information form:
# the pop-up title yellow on blue, the highlight bar white on blue, the
# backdrop grey on black, the shadow dark grey. Whatever SGR form tmux
# chooses (3x/9x, bold with 3x, 38;5;n) is read as a terminal colour number.
source "$(dirname "$0")/lib.sh"

# Terminal colour numbers of the DOS colours: ANSI puts blue at 4.
BLACK=0 BLUE=4 GREY=7 DARK_GREY=8 YELLOW=11 WHITE=15

# Fills FG and BG ("row,column") from an SGR capture; tmux carries the pen
# from one line to the next. A bold low colour counts as its bright one, as
# eight-colour terminals show it.
declare -A FG BG
read_colours() {
  local row=0 line i ch column fg=-1 bg=-1 bold=0 params p
  local -a list
  FG=() BG=()
  while IFS= read -r line; do
    row=$((row + 1)) column=0 i=0
    while ((i < ${#line})); do
      ch=${line:i:1}
      if [ "$ch" = $'\e' ]; then
        [[ ${line:i} =~ ^$'\e'\[([0-9\;:]*)m ]] || { i=$((i + 1)); continue; }
        params=${BASH_REMATCH[1]//:/;}
        i=$((i + ${#BASH_REMATCH[0]}))
        IFS=';' read -ra list <<<"${params:-0}"
        for ((p = 0; p < ${#list[@]}; p++)); do
          local n=${list[p]:-0}
          if ((n == 0)); then fg=-1 bg=-1 bold=0
          elif ((n == 1)); then bold=1
          elif ((n == 22)); then bold=0
          elif ((n >= 30 && n <= 37)); then fg=$((n - 30))
          elif ((n == 39)); then fg=-1
          elif ((n >= 40 && n <= 47)); then bg=$((n - 40))
          elif ((n == 49)); then bg=-1
          elif ((n >= 90 && n <= 97)); then fg=$((n - 90 + 8))
          elif ((n >= 100 && n <= 107)); then bg=$((n - 100 + 8))
          elif ((n == 38 || n == 48)) && [ "${list[p + 1]:-}" = 5 ]; then
            if ((n == 38)); then fg=${list[p + 2]}; else bg=${list[p + 2]}; fi
            p=$((p + 2))
          fi
        done
        continue
      fi
      column=$((column + 1))
      FG[$row,$column]=$((bold && fg >= 0 && fg < 8 ? fg + 8 : fg))
      BG[$row,$column]=$bg
      i=$((i + 1))
    done
  done
}

# Row and column (from 1) where a text first starts on the screen.
locate() {
  local text=$1 row=0 line
  while IFS= read -r line; do
    row=$((row + 1))
    if [[ $line == *"$text"* ]]; then
      local before=${line%%"$text"*}
      echo "$row $((${#before} + 1))"
      return
    fi
  done < <(screen_text)
}

expect_colour() {
  local what=$1 row=$2 column=$3 fg=$4 bg=$5
  local got="${FG[$row,$column]:-none} on ${BG[$row,$column]:-none}"
  [ "$got" = "$fg on $bg" ] || fail "$TERM_INSIDE: $what at $column,$row is $got, wanted $fg on $bg"
}

for TERM_INSIDE in tmux-256color xterm-256color screen; do
  start tmux-256color "env TERM=$TERM_INSIDE '$BIN'; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Please Enter Your Full Name"
  read_colours < <(tm capture-pane -p -e)
  read -r row column < <(locate "Personal Information")
  expect_colour "the title" "$row" "$column" $YELLOW $BLUE
  read -r row column < <(locate "Your Full Name")
  expect_colour "the bar" "$row" "$column" $WHITE $BLUE
  expect_colour "the backdrop" "$row" 1 $GREY $BLACK
  # The shadow: the column right after the pop-up's right border.
  line=$(screen_text | sed -n "${row}p")
  right=${line%│*}
  expect_colour "the shadow" "$row" $((${#right} + 2)) $DARK_GREY $BLACK
  tm kill-server
done
echo PASS
