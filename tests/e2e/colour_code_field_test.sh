# A colour code typed into a form field through the real terminal: the field
# keeps to its 50 cells, so the row below still reads its label once the
# field is kept, and the file gets the text with its code.
source "$(dirname "$0")/lib.sh"

rm -f TAVIX.APP
start tmux-256color "'$BIN'; sleep 60"
wait_for "Press \[ENTER\]"
tm send-keys Enter
wait_for "Your Full Name"
tm send-keys Enter
tm send-keys -l "Hans Müller"
wait_for "> Hans Müller░"
tm send-keys C-p
wait_for "Enter Sequence:"
tm send-keys -l "014"
tm send-keys Enter
wait_for "> Hans Müller%014%░"
tm send-keys Enter
# The bar is back on the name row once the field is kept.
wait_for "Your Full Name       : Hans Müller%014% "
row=$(screen_text | sed -n 12p)
grep -q "│ Street Address       :" <<<"$row" || fail "the row below reads: $row"
grep -q "Street Address       : *│" <<<"$row" || fail "the row below lost its frame: $row"
go_to_closing_page
wait_for_file TAVIX.APP
sleep 0.5
grep -aq "^Your Name    - Hans M"$'\x81'"ller%014%"$'\r'"\$" TAVIX.APP ||
  fail "name line is $(grep -a '^Your Name' TAVIX.APP | od -c | head -3)"
echo PASS
