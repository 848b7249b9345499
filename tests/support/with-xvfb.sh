#!/usr/bin/env bash
# Runs a command against a private Xvfb server and stops the server when the command ends.
# Display numbers are taken from 100 up, away from a desktop's :0, which framework code
# without a DISPLAY falls back to; a number that another server takes meanwhile makes
# Xvfb exit, and the next one is tried, so tests can run in parallel.
set -euo pipefail

readyFile=$(mktemp)
server=""
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi; rm -f "$readyFile"' EXIT

first=$((100 + RANDOM % 800))

for number in $(seq "$first" $((first + 49))); do
    [ -e "/tmp/.X${number}-lock" ] && continue

    : >"$readyFile"
    # Xvfb writes the display number to fd 3 once it accepts clients.
    Xvfb ":$number" -displayfd 3 -screen 0 640x700x24 -nolisten tcp 3>"$readyFile" 2>/dev/null &
    server=$!

    while kill -0 "$server" 2>/dev/null && [ ! -s "$readyFile" ]; do
        sleep 0.05
    done

    [ -s "$readyFile" ] && break

    wait "$server" 2>/dev/null || true
    server=""
done

if [ -z "$server" ]; then
    echo "cannot start Xvfb" >&2
    exit 1
fi

export DISPLAY=":$number"
"$@"
