# A whole run in a real terminal: the screens come up, the closing page
# follows, a key ends the program with status 0, TAVIX.APP has its 36 lines
# and the terminal is back as it was: modes, cursor, main screen. A run-time
# error (TAVIX.APP is a directory) puts the terminal back the same way.
source "$(dirname "$0")/lib.sh"

for term in tmux-256color screen; do
  rm -f TAVIX.APP before after status
  start "$term" "stty -g > before; '$BIN'; echo \$? > status; stty -g > after; sleep 60"
  wait_for "Press \[ENTER\]"
  go_to_closing_page
  wait_for "Creating TAVIX\.APP\.{9}"
  wait_for "For a custom created copy of JOINKIT"
  tm send-keys Enter
  wait_for_file status
  [ "$(cat status)" = 0 ] || fail "$term: exit status $(cat status)"
  wait_for_file after
  cmp -s before after || fail "$term: terminal modes changed: $(cat before) -> $(cat after)"
  expect_terminal_back "$term"
  [ "$(wc -l < TAVIX.APP)" = 36 ] || fail "$term: TAVIX.APP has $(wc -l < TAVIX.APP) lines"
  tm kill-server
done
# --output: the closing page names the file, in the terminal's characters.
rm -f TAVIX.APP status
start tmux-256color "'$BIN' --output=Anträge.app; echo \$? > status; sleep 60"
wait_for "Press \[ENTER\]"
for _ in $(seq 60); do
  screen_text | grep -q "Creating Anträge\.app" && break
  if screen_text | grep -q "Press \[ENTER\]"; then tm send-keys Enter; else tm send-keys Escape; fi
  sleep 0.3
done
wait_for "^ Creating Anträge\.app\.{9}$"
wait_for "For a custom created copy of JOINKIT"
tm send-keys Enter
wait_for_file status
[ "$(cat status)" = 0 ] || fail "--output: exit status $(cat status)"
[ "$(wc -l < Anträge.app)" = 36 ] || fail "--output: Anträge.app has $(wc -l < Anträge.app) lines"
[ ! -e TAVIX.APP ] || fail "--output: TAVIX.APP was written too"
rm -f Anträge.app status

# A run-time error puts the terminal back the same way: a directory named
# TAVIX.APP stops the program before the about page, and a write that fails at
# the end (a file-size limit) then shows the application itself, in the
# terminal's character set, so that nothing typed is lost.
rm -f TAVIX.APP before after status
mkdir TAVIX.APP
start tmux-256color "stty -g > before; '$BIN'; echo \$? > status; stty -g > after; sleep 60"
wait_for_file status
[ "$(cat status)" = 5 ] || fail "directory: exit status $(cat status), wanted 5"
wait_for "^Runtime error 005 at 0002:0011\.$"
wait_for_file after
cmp -s before after || fail "directory: terminal modes changed: $(cat before) -> $(cat after)"
expect_terminal_back "directory"
rmdir TAVIX.APP

# In a UTF-8 locale the lines show the typed glyphs, elsewhere 7-bit stand-ins.
for case in "C.UTF-8:Jürgen Müller" "C:Jurgen Muller"; do
  locale=${case%%:*} shown_name=${case#*:}
  rm -f TAVIX.APP before after status
  start tmux-256color "stty -g > before; LC_ALL=$locale prlimit --fsize=300 '$BIN'; echo \$? > status; stty -g > after; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Your Full Name"
  tm send-keys Enter
  tm send-keys -l "Jürgen Müller"
  tm send-keys Enter
  for _ in $(seq 60); do
    [ -e status ] && break
    if screen_text | grep -q "Press \[ENTER\]"; then tm send-keys Enter; else tm send-keys Escape; fi
    sleep 0.3
  done
  wait_for_file status
  [ "$(cat status)" = 101 ] || fail "full disk, $locale: exit status $(cat status), wanted 101"
  wait_for "^Please include this text file"
  wait_for_file after
  cmp -s before after || fail "full disk, $locale: terminal modes changed: $(cat before) -> $(cat after)"
  expect_terminal_back "full disk, $locale"
  tm capture-pane -p -J -S -100 | sed -n '/^Runtime error 101 at 0002:0042\.$/,/^Please include/p' > shown
  [ "$(wc -l < shown)" = 37 ] || fail "full disk, $locale: $(wc -l < shown) lines from the error line to the last, wanted 1 + 36"
  [ "$(sed -n 2p shown)" = "Tavix Application v$("$BIN" --version | sed -n "s/^joinkit //p") (05/02/96)" ] ||
    fail "full disk, $locale: first line $(sed -n 2p shown)"
  [ "$(sed -n 6p shown)" = "Your Name    - $shown_name" ] || fail "full disk, $locale: name line $(sed -n 6p shown)"
  [ "$(wc -c < TAVIX.APP)" = 300 ] || fail "full disk, $locale: TAVIX.APP holds $(wc -c < TAVIX.APP) bytes, wanted 300"
done
echo PASS
