#!/usr/bin/env bash
# Runs inside xvfb-run (a script file, since xvfb-run drops shell functions): prepares the
# Wine prefix, runs the given command, then waits for the Wine server to finish.
set -u
wineboot -i >/dev/null 2>&1
# Without Managed=N every DestroyWindow waits two seconds for the window manager.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$@"
status=$?
wineserver -w
exit $status
