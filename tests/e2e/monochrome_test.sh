# The monochrome look and the parked cursor in a real terminal, read back
# from tmux: under NO_COLOR (set and not empty) on a colour terminal, and on
# vt100, which has no colours, the Personal Information form sends no colour
# at all, its bar is in reverse video and its shadow dim or underlined; the
# hidden cursor waits on the bar's first cell. An empty NO_COLOR changes
# nothing.
source "$(dirname "$0")/lib.sh"

# The SGR parameters in force at each cell of a row are not needed: what
# matters is which parameters the form's screen uses at all.
sgr_parameters() {
  tm capture-pane -p -e | grep -oE $'\e\\[[0-9;:]*m' | tr -d $'\e[m' | tr ';:' '\n\n' | sort -un
}

uses_colour() { sgr_parameters | grep -Eqx '3[0-8]|4[0-8]|9[0-7]|10[0-7]'; }

# tmux's cursor, 0-based.
cursor_at() { tm display -p '#{cursor_x},#{cursor_y}'; }

for run in "tmux-256color NO_COLOR=1" "vt100 NO_COLOR=" "tmux-256color NO_COLOR="; do
  read -r term setting <<<"$run"
  start tmux-256color "env TERM=$term $setting '$BIN'; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Please Enter Your Full Name"
  if [ "$term $setting" = "tmux-256color NO_COLOR=" ]; then
    uses_colour || fail "an empty NO_COLOR took the colours away"
  else
    ! uses_colour || fail "$term $setting: colours sent: $(sgr_parameters | tr '\n' ' ')"
    sgr_parameters | grep -qx 7 || fail "$term $setting: no reverse video for the bar"
    sgr_parameters | grep -Eqx '2|4' || fail "$term $setting: the shadow is neither dim nor underlined"
  fi
  # The bar is on "Your Full Name", screen column 4 of row 11.
  [ "$(cursor_at)" = "3,10" ] || fail "$term $setting: the hidden cursor is at $(cursor_at), not on the bar"
  tm kill-server
done
echo PASS
