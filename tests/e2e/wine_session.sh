#!/usr/bin/env bash
# Runs inside xvfb-run (a script file, since xvfb-run drops shell functions): prepares the
# Wine prefix, runs the given command, then waits for the Wine server to finish.
set -u
wineboot -i >/dev/null 2>&1
# Without Managed=N every DestroyWindow waits two seconds for the window manager.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A program that crashes ends at once with a failure; by default Wine starts its debugger,
# which waits with no one to answer and holds the run until the time limit.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d false /f >/dev/null 2>&1
"$@"
status=$?
wineserver -w
exit $status
