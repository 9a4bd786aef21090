# Typing into a form field through the real terminal: UTF-8 becomes code
# page 437, a bracketed paste loses its control characters, the cursor and
# word keys edit, the cursor shows where the editor has it (hidden on the
# form), and the highlight bar has the DOS colours of the terminal.
source "$(dirname "$0")/lib.sh"

for case in "tmux-256color:\[44mYour Full" "screen:\[44mYour Full"; do
  term=${case%%:*} bar_colour=${case#*:}
  rm -f TAVIX.APP
  start "$term" "'$BIN'; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Your Full Name"
  # The bar is white on blue; DOS blue is ANSI colour 4.
  tm capture-pane -pe | grep "Your Full Name" | grep -q -- "$bar_colour" ||
    fail "$term: the bar is not blue: $(tm capture-pane -pe | grep 'Your Full Name' | cat -v)"
  cursor() { tm display -p '#{cursor_flag} #{cursor_x} #{cursor_y}'; }
  [ "$(cursor | cut -d' ' -f1)" = 0 ] || fail "$term: the cursor shows on the form: $(cursor)"
  tm send-keys Enter
  tm send-keys -l "Jürgen "
  tm set-buffer "$(printf 'Mül\nler\t!')"
  tm paste-buffer -p
  wait_for "Jürgen Müller!"
  tm send-keys Home X End BSpace C-Left Y
  wait_for "> XJürgen YMüller░"
  # Column 36, row 11 of the screen: after "XJürgen Y" in the field.
  [ "$(cursor)" = "1 35 10" ] || fail "$term: cursor at $(cursor), wanted 1 35 10"
  tm send-keys Enter
  go_to_closing_page
  wait_for_file TAVIX.APP
  sleep 0.5
  grep -aq "^Your Name    - XJ"$'\x81'"rgen YM"$'\x81'"ller"$'\r'"\$" TAVIX.APP ||
    fail "$term: name line is $(grep -a '^Your Name' TAVIX.APP | od -c | head -3)"
done
echo PASS
