#!/usr/bin/env bash
# Takes the README's screenshots of the launcher window at 96 and 144 dpi under Wine: the
# system dpi is set in the prefix's registry, the launcher is started on a prepared settings
# file and its window is grabbed from the virtual X display with ImageMagick's import. Run by
# hand, not in CI (it needs the imagemagick package):
#   tests/launcher/launcher_screenshots.sh WINDOWS_BUILD_DIR [OUT_DIR]
# writes OUT_DIR/launcher-96dpi.png and OUT_DIR/launcher-144dpi.png (OUT_DIR defaults to docs/).
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$build/wineprefix"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(cd "${2:-$here/../../docs}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

cat > "$work/capture.sh" <<SCRIPT
set -u
settings=\$(winepath -u "\$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")/Ostrevan
mkdir -p "\$settings"
{ printf '\xff\xfe'; printf '%s\r\n' '[Display]' 'Width=1920' 'Height=1080' 'IntegerScaling=1' 'SmoothScaling=1' \
    '[Audio]' 'Volume=80' '[Game]' 'Captions=1' | iconv -f UTF-8 -t UTF-16LE; } > "\$settings/settings.ini"
for dpi in 96 144; do
  wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d \$dpi /f >/dev/null 2>&1
  wineserver -w
  wine "$build/vorn_launcher.exe" 'C:\\Games\\Tessaline' &
  launcher=\$!
  sleep 6
  # The window is the only thing on the black root window: trimming the black leaves it.
  import -window root "$work/screen.png"
  convert "$work/screen.png" -trim +repage "$out/launcher-\${dpi}dpi.png"
  kill \$launcher
  wineserver -k
done
wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
rm -rf "\$settings"
SCRIPT
# A screen large enough for the 144-dpi window (900 x 1086 client area).
xvfb-run -a -s "-screen 0 1920x1200x24" bash "$here/../e2e/wine_session.sh" bash "$work/capture.sh"
