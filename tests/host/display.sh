# Sourced by the host's shell tests: run_on_display CMD...  runs CMD on a virtual X screen of
# its own and returns CMD's exit status (offscreen when Xvfb is missing). The screen's number
# comes from Xvfb itself (-displayfd), so tests started at once never share or race for one,
# and no wrapper's own clean-up can stand in for the program's status.
run_on_display() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb not found: running offscreen"
    QT_QPA_PLATFORM=offscreen "$@"
    return
  fi
  local fifo_dir display xvfb status
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
  xvfb=$!
  if ! read -r -t 30 display <"$fifo_dir/display" || [[ -z $display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$fifo_dir/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    rm -rf -- "$fifo_dir"
    return 125
  fi
  env -u QT_QPA_PLATFORM DISPLAY=":$display" "$@"
  status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf -- "$fifo_dir"
  return "$status"
}
