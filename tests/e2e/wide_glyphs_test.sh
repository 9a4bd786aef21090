# GNU screen with cjkwidth on draws the "ambiguous-width" characters, the
# box, shade and block glyphs among them, two cells wide, as terminals set
# for CJK text do. Its answer to the start-up probe says so, and the program
# draws those glyphs with one-cell ASCII stand-ins: every row of the form
# keeps its 80 cells, the frame where it belongs. Without cjkwidth the same
# screen has its real glyphs.
source "$(dirname "$0")/lib.sh"
command -v screen >/dev/null || { echo "FAIL: GNU screen is not installed (apt-get install screen)"; exit 1; }
mkdir -m 700 "$WORK/screens" && export SCREENDIR="$WORK/screens"

show_form() {
  local name=$1 cjk=$2
  printf 'startup_message off\nvbell off\nautodetach off\nterm screen-256color\ncjkwidth %s\n' "$cjk" > "$WORK/screenrc"
  start tmux-256color "screen -c '$WORK/screenrc' -S joinkit-$$-$name '$BIN'; sleep 60"
  wait_for "Press \[ENTER\]"
  tm send-keys Enter
  wait_for "Personal Information"
  sleep 0.3
  screen_text > "$WORK/$name"
  tm kill-server
}

show_form wide on
head -1 "$WORK/wide" | grep -Eqx '\+-{76}\+::' || fail "cjkwidth on: the banner's top is not ASCII across 80 cells: $(head -1 "$WORK/wide")"
grep -Eqx ':\+=\+ Personal Information \+=+\+::' "$WORK/wide" ||
  fail "cjkwidth on: the form's title row is not whole: $(grep 'Personal Information' "$WORK/wide")"
grep -Eqx ':\| Your Full Name +: +\|::' "$WORK/wide" || fail "cjkwidth on: the form's first row is not whole"
# Every row of the screen fills its 80 cells and no more.
awk 'NR <= 24 && length($0) != 80 { print NR ": " length($0); bad = 1 } END { exit bad }' "$WORK/wide" ||
  fail "cjkwidth on: rows that are not 80 cells wide"

show_form narrow off
grep -q '╒═╡ Personal Information ╞' "$WORK/narrow" || fail "cjkwidth off: the frame is not drawn with its glyphs"

echo PASS
