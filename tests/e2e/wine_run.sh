#!/usr/bin/env bash
# Runs a command under Wine on a virtual X display, with a Wine prefix inside the build tree
# and sound sent to an ALSA null sink.
#   wine_run.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
alsa_conf=$build/alsa-null.conf
{
  [ -f /usr/share/alsa/alsa.conf ] && echo '</usr/share/alsa/alsa.conf>'
  echo 'pcm.!default { type null }'
} > "$alsa_conf"
export ALSA_CONFIG_PATH=$alsa_conf
mkdir -p "$WINEPREFIX"

exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/wine_session.sh" "$@"
