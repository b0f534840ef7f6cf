#!/bin/sh
# Fails when the system's own words for a failure reach the user around the one place that gives
# them in Russian (src/files/file_failure_text.cpp, system_error_text and os_error_of): Qt's
# errorString(), strerror, qt_error_string and std::error_code::message() are English whatever the
# user's language. A std::string message turned into a QString is such a message() (Error's own
# message() is a QString already). Comments do not count.
# Usage: check_system_texts.sh [SRC_DIR]
set -eu
cd "${1:-"$(dirname "$0")/../src"}"

pattern='errorString\(|strerror|qt_error_string|(fromStdString|fromLocal8Bit|fromUtf8|fromLatin1)\([^;]*\.message\(\)'
found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" . | grep -v '^\./files/file_failure_text\.cpp:' |
    sed 's#//.*##' | grep -E "$pattern" || true)
if [ -n "$found" ]; then
    echo "System texts that bypass system_error_text / os_error_of:"
    printf '%s\n' "$found"
    exit 1
fi
