#!/bin/sh
# Runs a test program on a display and a session bus of its own. The server number is spread
# by the process id, so parallel runs (and other users of the machine) rarely meet on one.
# Without the accessibility bus GTK starts faster and quieter.
export NO_AT_BRIDGE=1
exec xvfb-run -a -n $(( $$ % 400 + 100 )) -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$@"
