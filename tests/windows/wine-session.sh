#!/usr/bin/env bash
# wine-session.sh PREFIX COMMAND...
# Runs a command (the Windows build's CTest) in a wine session: the prefix is made, or brought
# up to date, by wineboot first; one wine server then stays up for the whole command, so that
# the tests, each a Windows process of its own, start quickly; at the end it is stopped, before
# the display it draws on goes away. No Mono or Gecko installer is offered (no dialogs).
set -uo pipefail

export WINEPREFIX=$1
mkdir -p "$WINEPREFIX"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wineserver --persistent

if ! timeout 300 wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log"
    echo "wineboot could not set up $WINEPREFIX" >&2
    wineserver --kill
    exit 1
fi

# A virtual desktop: without a window manager wine waits two seconds for every window it
# hides, and a desktop of its own needs none.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 640x700 /f >/dev/null 2>&1

"$@"
status=$?

wineserver --kill
wineserver --wait
exit $status
