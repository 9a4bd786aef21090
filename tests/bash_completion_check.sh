#!/bin/sh
# The installed bash completion, asked as bash asks it: the options it offers
# are the ones --help lists, and a file is offered after each option that
# takes one.
#   tests/bash_completion_check.sh COMPLETION JOINKIT
exec bash -c '
completion=$1 joinkit=$2
fail() { echo "FAIL: $*"; exit 1; }
. "$completion" || fail "the completion does not load"
complete -p joinkit | grep -q -- "-F _joinkit" || fail "joinkit is not completed by _joinkit"
# Fills COMP_WORDS as bash splits the line (at spaces and at =), then asks.
ask() {
  local line=$1 w
  COMP_WORDS=()
  read -ra words <<<"$line"
  for w in "${words[@]}"; do
    case $w in
      *=*) COMP_WORDS+=("${w%%=*}" "="); [ -n "${w#*=}" ] && COMP_WORDS+=("${w#*=}") ;;
      *) COMP_WORDS+=("$w") ;;
    esac
  done
  case $line in *" ") COMP_WORDS+=("") ;; esac
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _joinkit joinkit "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf "%s\n" "${COMPREPLY[@]}" | sort
}
help_options=$("$joinkit" --help | grep -oE "^ +(-[a-zA-Z], )?--[a-z-]+(=FILE)?" |
  sed -E "s/^ +//; s/, / /; s/=FILE/=/" | tr " " "\n" | grep "^--" | sort)
offered=$(ask "joinkit --")
[ "$offered" = "$help_options" ] || fail "offered for --: $(echo $offered); --help lists: $(echo $help_options)"
[ "$(ask "joinkit --re")" = "--resume" ] || fail "--re gives $(ask "joinkit --re")"
cd "$(mktemp -d)" || exit 1
touch TAVIX.APP other.app
for line in "joinkit -o TA" "joinkit --output=TA" "joinkit -e TA" "joinkit --edit=TA" "joinkit --resume -o TA"; do
  [ "$(ask "$line")" = TAVIX.APP ] || fail "$line gives: $(ask "$line")"
done
[ "$(ask "joinkit -o " | wc -l)" = 2 ] || fail "joinkit -o offers: $(ask "joinkit -o ")"
echo "bash completion: offers $(echo $offered) and file names after -o, --output, -e, --edit"
' sh "$@"
