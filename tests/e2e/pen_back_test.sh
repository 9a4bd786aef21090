# After Ctrl-Z and after Ctrl-C the shell's next output is in the terminal's
# default pen, where leaving the alternate screen brings no pen back: tmux
# with its alternate screen off (as xterm with titeInhibit), and GNU screen,
# whose alternate screen is off unless its altscreen option is set. The
# program's screens end in colours (and under NO_COLOR in underline and
# reverse video), which the shell would otherwise inherit.
source "$(dirname "$0")/lib.sh"
command -v screen >/dev/null || { echo "FAIL: GNU screen is not installed (apt-get install screen)"; exit 1; }

printf 'startup_message off\nvbell off\nautodetach off\nterm screen-256color\n' > "$WORK/screenrc"
mkdir -m 700 "$WORK/screens" && export SCREENDIR="$WORK/screens"

# The pen in force where the text first shows in the pane: tmux's capture
# gives each change of attributes once, carried on across lines.
pen_at() {
  local text=$1
  tm capture-pane -p -e | LC_ALL=C awk -v text="$text" '
    BEGIN { pen = "plain" }
    {
      line = $0
      while (length(line) > 0) {
        if (index(line, text) == 1) { print pen; found = 1; exit }
        if (match(line, /^\033\[[0-9;:]*m/)) {
          params = substr(line, 3, RLENGTH - 3); line = substr(line, RLENGTH + 1)
          gsub(":", ";", params); if (params == "") params = "0"
          n = split(params, p, ";")
          for (i = 1; i <= n; i++) {
            v = p[i] + 0
            if (v == 0) { delete on }
            else if (v == 22) { delete on[1]; delete on[2] }
            else if (v == 24 || v == 25 || v == 27) delete on[v - 20]
            else if (v == 39) delete on["fg"]; else if (v == 49) delete on["bg"]
            else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) on["fg"] = 1
            else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) on["bg"] = 1
            else if (v == 38 || v == 48) { on[v == 38 ? "fg" : "bg"] = 1; i += p[i + 1] == 5 ? 2 : 4 }
            else on[v] = 1
          }
          pen = "plain"
          for (a in on) pen = "not plain"
          continue
        }
        line = substr(line, 2)
      }
    }
    END { if (!found) print "not shown" }'
}

# shell: how the pane's shell is started; what: the name in a failure.
check_in() {
  local what=$1 shell=$2 options=$3 env=$4 pen
  start tmux-256color "$shell"
  # shellcheck disable=SC2086
  [ -n "$options" ] && tm set -g $options
  wait_for "^bash"
  tm send-keys "$env '$BIN'" Enter
  wait_for "Press \[ENTER\]"
  # The about page's last cells and then the form's are in colours.
  tm send-keys Enter
  wait_for "Please Enter Your Full Name"
  tm send-keys C-z
  wait_for "Stopped"
  tm send-keys "echo after-suspend" Enter
  wait_for "^after-suspend"
  pen=$(pen_at after-suspend)
  [ "$pen" = plain ] || fail "$what: after Ctrl-Z the shell writes in a pen that is $pen"
  tm send-keys "fg" Enter
  wait_for "Please Enter Your Full Name"
  # Without an alternate screen the prompt comes back over the form.
  local prompts
  prompts=$(screen_text | grep -c '^bash')
  tm send-keys C-c
  for _ in $(seq 100); do
    [ "$(screen_text | grep -c '^bash')" -gt "$prompts" ] && break
    sleep 0.1
  done
  tm send-keys "echo after-break" Enter
  wait_for "^after-break"
  pen=$(pen_at after-break)
  [ "$pen" = plain ] || fail "$what: after Ctrl-C the shell writes in a pen that is $pen"
  tm kill-server
}

shell="bash --norc --noprofile -i"
for env in "" "NO_COLOR=1"; do
  check_in "tmux without its alternate screen${env:+, $env}" "$shell" "alternate-screen off" "$env"
  check_in "GNU screen${env:+, $env}" "screen -c '$WORK/screenrc' -S joinkit-$$ $shell" "" "$env"
done

echo PASS
