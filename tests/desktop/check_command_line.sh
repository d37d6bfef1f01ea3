#!/usr/bin/env bash
# Runs the built program with command lines that end it before a window
# opens, checking exit status, standard output and standard error.
# Usage: check_command_line.sh PROGRAM
set -uo pipefail
program=$1
# No display at all: these answers come before the window system is asked,
# as on a terminal of a machine without one.
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$(mktemp -d)  # else Qt warns about it on standard error
trap 'rm -rf "$work" "$XDG_RUNTIME_DIR"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# matches FILE PATTERN: an empty pattern asks for an empty file.
matches() {
  if [[ -z $2 ]]; then [[ ! -s $1 ]]; else grep -Eq -- "$2" "$1"; fi
}

# check EXPECTED_STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...
check() {
  local want=$1 out_re=$2 err_re=$3
  shift 3
  (cd "$work" && timeout 20 "$program" "$@" >"$work/out" 2>"$work/err")
  local got=$?
  [[ $got == "$want" ]] || fail "wavoria $*: exit status $got, wanted $want"
  matches "$work/out" "$out_re" || fail "wavoria $*: stdout does not match '$out_re': $(cat "$work/out")"
  matches "$work/err" "$err_re" || fail "wavoria $*: stderr does not match '$err_re': $(cat "$work/err")"
  # Nothing ran far enough to make the working folders.
  [[ ! -e $work/Database ]] || fail "wavoria $*: made the working folders"
}

check 0 '^Usage: wavoria \[options\] \[FOLDER\] \[FILE.wavorix\]$' '' --help
check 0 '^Wavoria 1\.0\.0\.2$' '' --version
check 2 '' "^wavoria: Unknown option 'bogus'" --bogus
check 2 '' "^wavoria: '/no/such/folder': no such file or folder$" /no/such/folder
check 2 '' "^Try 'wavoria --help' for more information.$" /no/such/folder
exit $status
