# Sourced by the benchmarks' scripts. start_x_server SIZE starts Xvfb at SIZE (WIDTHxHEIGHT,
# 24-bit, a black root) with openbox on it, exports DISPLAY and sets x_server to Xvfb's process;
# both are stopped when the script ends, after running the commands in $x_cleanup, if any.
start_x_server() {
  x_number_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -br -nolisten tcp -noreset 3>"$x_number_file" \
    2>/dev/null &
  x_server=$!
  x_manager=""
  trap 'kill $x_manager $x_server 2>/dev/null; rm -f "$x_number_file"; eval "${x_cleanup:-}"' \
    EXIT INT TERM
  x_tries=0
  until [ -s "$x_number_file" ]; do
    x_tries=$((x_tries + 1))
    [ "$x_tries" -le 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  DISPLAY=":$(cat "$x_number_file")"
  export DISPLAY
  openbox >/dev/null 2>&1 &
  x_manager=$!
  sleep 1
}
