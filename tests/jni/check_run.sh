#!/usr/bin/env bash
# Runs a command and passes when it exits with status 0 and its output (standard output and
# error together) holds every non-empty line of the expectations file, each as a whole line.
#   check_run.sh EXPECTATIONS COMMAND...
set -uo pipefail
expectations=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "check_run: exit status $status"
  exit 1
fi
missing=0
while IFS= read -r line; do
  [ -n "$line" ] || continue
  if ! grep -qxF -- "$line" <<<"$output"; then
    echo "check_run: missing line: $line"
    missing=1
  fi
done <"$expectations"
exit "$missing"
