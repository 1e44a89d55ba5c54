#!/usr/bin/env bash
# The two first-run commands where they cannot do their work: `scripts/run` on a machine
# without a display and `scripts/setup` with packages missing, without root and without sudo.
# Each must stop with a message that says what is needed, not fail obscurely. The commands
# run without root (as nobody when the test runs as root). Exit 77: skipped.
set -uo pipefail
top=$1

failed=0
fail() { echo "FAILED: $*"; failed=1; }
skip() { echo "SKIPPED: $*"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

bash_bin=$(command -v bash)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null 2>&1; then
    as_user=("$(command -v setpriv)" --reuid=nobody --regid=nogroup --clear-groups --)
  elif command -v runuser >/dev/null 2>&1; then
    as_user=("$(command -v runuser)" -u nobody --)
  else
    skip "running as root, with neither setpriv nor runuser to run the commands without root"
  fi
  "${as_user[@]}" test -r "$top/scripts/run" -a -r "$top/scripts/setup" ||
    skip "the user nobody cannot read $top/scripts"
fi
# No display, no Qt platform chosen (the test runner sets one for the window tests).
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# scripts/run without a display: says the program needs one and how to run it.
out=$(cd "$work" && timeout 120 "${no_display[@]}" "${as_user[@]}" "$bash_bin" "$top/scripts/run" 2>&1)
rc=$?
echo "--- scripts/run without a display (exit $rc):"
echo "$out"
[ "$rc" -ne 0 ] || fail "scripts/run ended successfully without a display"
grep -q "needs a graphical display" <<<"$out" || fail "scripts/run does not say that it needs a graphical display"
grep -q "xvfb-run" <<<"$out" || fail "scripts/run does not say how to run it without a display"
! grep -q "Reinstalling the application" <<<"$out" || fail "scripts/run still ends in Qt's abort"

# scripts/setup without root and without sudo, with packages missing: a PATH holding only the
# tools the script uses, and a package query that finds nothing installed.
mkdir "$work/bin"
for tool in bash env id grep dirname cat; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '#!%s\nexit 1\n' "$bash_bin" >"$work/bin/dpkg-query"
chmod 755 "$work/bin" "$work/bin/dpkg-query"
out=$(cd "$work" && timeout 60 "${no_display[@]}" PATH="$work/bin" "${as_user[@]}" "$bash_bin" "$top/scripts/setup" 2>&1)
rc=$?
echo "--- scripts/setup without root or sudo (exit $rc):"
echo "$out"
[ "$rc" -ne 0 ] || fail "scripts/setup ended successfully with packages missing"
grep -q "apt-get install.* qt6-base-dev .*libsqlcipher-dev" <<<"$out" ||
  fail "scripts/setup does not name the packages to install"
grep -q "needs root" <<<"$out" || fail "scripts/setup does not say that installing needs root"

exit "$failed"
