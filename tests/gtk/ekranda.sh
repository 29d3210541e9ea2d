#!/bin/sh
# Runs a test program on a display and a session bus of its own. The server number is spread
# by the process id, so parallel runs (and other users of the machine) rarely meet on one.
# Without the accessibility bus GTK starts faster and quieter. KAVLEN_PENCERE_YONETICISI names a
# window manager to run on the display first (a desktop has one; a till running alone on X not).
export NO_AT_BRIDGE=1
exec xvfb-run -a -n $(( $$ % 400 + 100 )) -s "-screen 0 1920x1080x24 -nolisten tcp" \
  sh -c '
    if [ -n "${KAVLEN_PENCERE_YONETICISI:-}" ]; then
      "$KAVLEN_PENCERE_YONETICISI" >/dev/null 2>&1 &
      # The manager is up once it owns the screen.
      i=0
      while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        sleep 0.05; i=$((i + 1))
      done
    fi
    exec dbus-run-session -- "$@"' sh "$@"
