# Sourced by the rig's scripts: where things are and how Wine runs for tests.
VTS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
VTS_WIN_BUILD=${VTS_WIN_BUILD:-$VTS_ROOT/build/windows}
export WINEPREFIX=${VTS_WINEPREFIX:-$VTS_WIN_BUILD/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers; the tools below run as the test stand-ins, not Wine's stubs.
# winebrowser.exe is what the shell opens web addresses with: its stand-in records them, so no
# real browser ever opens.
VTS_STANDIN_TOOLS="powershell.exe,schtasks.exe,winebrowser.exe,taskkill.exe"
export WINEDLLOVERRIDES="mscoree,mshtml=;${VTS_STANDIN_TOOLS}=n"
# The program's update check reaches only this machine in tests (nothing answers on port 9),
# unless a test names a feed of its own.
export VANTRI_UPDATE_URL=${VANTRI_UPDATE_URL:-http://127.0.0.1:9/version.json}
VTS_RIG_STATE=$VTS_WIN_BUILD/rig.env
# The display and other values of the running rig (written by wine-up).
if [ -f "$VTS_RIG_STATE" ]; then
  # shellcheck disable=SC1090
  . "$VTS_RIG_STATE"
fi
