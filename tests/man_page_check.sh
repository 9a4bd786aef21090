#!/bin/sh
# The manual page renders with no warning, from groff and from man.
page=$1
fail() { echo "$1:"; echo "$2"; exit 1; }
out=$(groff -ww -b -z -man -Tutf8 "$page" 2>&1) || fail "groff failed" "$out"
[ -z "$out" ] || fail "groff warns" "$out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null) || fail "man failed" "$out"
[ -z "$out" ] || fail "man warns" "$out"
exit 0
