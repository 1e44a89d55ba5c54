#!/usr/bin/env bash
# scripts/check-file-locals on two files of one target (file_locals/): it fails and names
# exactly the file-local names both define (expected.txt), past the look-alikes in comments,
# strings, class bodies, other namespaces and variables.
set -uo pipefail
top=$1
cd "$top/tests/scripts/file_locals" || exit 1
out=$(python3 "$top/scripts/check-file-locals" --files first.cpp second.cpp)
rc=$?
if [ "$rc" -ne 1 ]; then
  echo "FAILED: the check exited $rc, not 1, on two files that define the same names"
  exit 1
fi
if ! diff -u expected.txt <(printf '%s\n' "$out"); then
  echo "FAILED: the check's report differs from expected.txt (above)"
  exit 1
fi
