#!/bin/sh
# Runs one test program with a fresh home and fresh XDG folders of its own, so no test can read or
# write the real user's settings, backups or lock, whatever it does.
# Usage: isolated_home.sh FOLDER COMMAND [ARGUMENT...]
set -eu
root=$1
shift
rm -rf "$root"
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/state" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
# Whatever the umask: the model folder clean-up leaves a temporary folder others may write to alone,
# and tests that stand in for another user must still reach their fixtures.
chmod 755 "$root/tmp"
HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache \
XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime TMPDIR=$root/tmp
export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR
exec "$@"
