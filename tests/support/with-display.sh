#!/usr/bin/env bash
# Runs one test program on a real (virtual) X display, for pages that need a GL context.
set -e
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
