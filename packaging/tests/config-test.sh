#!/usr/bin/env bash
# vorpa-appserver --config: the settings file is read, the command line wins over it, a file that
# cannot be used stops the server with a Turkish message, and the shipped appserver.conf names
# every setting of --help and nothing else.
#   config-test.sh SOURCE_DIR SERVER_EXECUTABLE
set -euo pipefail

source_dir=$(readlink -f "${1:?source folder}")
server=$(readlink -f "${2:?vorpa-appserver}")
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d "${TMPDIR:-/tmp}/vorpa-config-test.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -KILL "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

# 1. The database named in the file is the one the admin command uses.
cat >"$work/a.conf" <<EOF
; comment
database = $work/from-file.db
catalogue-size = 50
tls-cert =
EOF
"$server" --config "$work/a.conf" list-users >"$work/out" 2>"$work/err" || { cat "$work/err"; fail "list-users with a config file"; }
grep -q DEMO "$work/out" || fail "list-users printed no users"
[ -f "$work/from-file.db" ] || fail "the database of the file was not used"

# 2. The command line wins over the file.
"$server" --config "$work/a.conf" --database "$work/from-line.db" list-users >/dev/null 2>&1 || fail "override"
[ -f "$work/from-line.db" ] || fail "--database on the command line did not win over the file"

# 3. Files that cannot be used: each ends the server with status 2 and says why, in Turkish.
check_refused() { # file expected-text
  local status=0
  "$server" --config "$1" list-users >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "$1: status $status instead of 2"
  grep -q "$2" "$work/err" || { cat "$work/err"; fail "$1: no '$2' in the message"; }
}
printf 'database = %s/x.db\ntls-certificate = /x.pem\n' "$work" >"$work/unknown.conf"
check_refused "$work/unknown.conf" "bilinmeyen anahtar: tls-certificate"
printf '#port = 9091\ndatabase = %s/x.db\n' "$work" >"$work/hash.conf"
check_refused "$work/hash.conf" "yorum satırları ';' ile başlar"
printf 'database = %s/x.db\nport = 70000\n' "$work" >"$work/port.conf"
check_refused "$work/port.conf" "Port 0 ile 65535"
printf 'database = %s/x.db\nquiet = belki\n' "$work" >"$work/quiet.conf"
check_refused "$work/quiet.conf" "quiet ayarı"
check_refused "$work/missing.conf" "Ayar dosyası okunamadı"

# 4. Listening address and ports come from the file.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/listen.conf" <<EOF
listen = 127.0.0.1
port = $port
web-port = 0
database = $work/from-file.db
quiet = true
EOF
"$server" --config "$work/listen.conf" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 120); do
  grep -q '^listening ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "server ended"; }
  sleep 0.5
done
grep -q "^listening tcp=$port " "$work/server.out" || { cat "$work/server.out"; fail "port of the file not used"; }
kill -TERM "$server_pid"; wait "$server_pid" || true; server_pid=""

# 5. The shipped file: accepted as it is, and with every commented-out setting switched on; it
# names every setting --help offers (the admin commands' arguments aside).
shipped="$source_dir/packaging/appserver.conf"
sed "s#^database = .*#database = $work/shipped.db#" "$shipped" >"$work/shipped.conf"
"$server" --config "$work/shipped.conf" list-users >/dev/null 2>"$work/err" || { cat "$work/err"; fail "shipped conf refused"; }
# Switched on, the TLS files would have to exist; their keys are checked by name below.
sed -e 's/^;\([a-z-]* = \)/\1/' -e "s#^database = .*#database = $work/shipped.db#" -e '/^tls-/d' \
  "$shipped" >"$work/all.conf"
"$server" --config "$work/all.conf" list-users >/dev/null 2>"$work/err" || { cat "$work/err"; fail "a documented setting is refused"; }
documented=$(sed -n 's/^;\{0,1\}\([a-z-]*\) = .*/\1/p' "$shipped" | sort -u)
offered=$("$server" --help | sed -n 's/^ *\(-[a-z], \)\{0,1\}--\([a-z-]*\).*/\2/p' \
  | grep -v -x -e help -e help-all -e config -e workstation -e user -e name -e password -e role -e customer | sort -u)
[ "$documented" = "$offered" ] || { diff <(echo "$documented") <(echo "$offered"); fail "appserver.conf and --help differ"; }
echo PASS
