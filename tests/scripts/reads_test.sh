#!/usr/bin/env bash
# scripts/check-reads on planted reads (reads/planted.cpp): it fails and names exactly the
# reads that take a failed read for the end of a file or a row (expected.txt), past the
# look-alikes in comments and strings, the line reader, and the statuses kept from reads that
# are looked at beyond a test for success (asked for the end or no row, or handed on).
set -uo pipefail
top=$1
cd "$top/tests/scripts/reads" || exit 1
out=$(python3 "$top/scripts/check-reads" planted.cpp)
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "FAILED: the check exited $rc, not 1, on a file of planted reads"
  exit 1
fi
if ! diff -u expected.txt <(printf '%s\n' "$out"); then
  echo "FAILED: the check's report differs from expected.txt (above)"
  exit 1
fi
