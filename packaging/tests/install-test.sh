#!/usr/bin/env bash
# The packages as an administrator meets them: builds both with scripts/package, installs them
# with apt-get, checks the unit, the desktop entry and the manual pages, starts the installed
# server as the service would (user vorpa, the installed configuration), makes a remote call and
# an update download through it, starts the installed client offscreen, then purges both and
# checks that nothing of theirs is left. Both packages are purged on every way out.
#   install-test.sh SOURCE_DIR BUILD_DIR
# Exit 77 (skipped) when not root, without apt/dpkg, or when the packages are already installed
# here for real (the test would remove them).
set -euo pipefail

source_dir=$(readlink -f "${1:?source folder}")
build_dir=$(readlink -f "${2:?build folder}")
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root (installs and purges Debian packages)"
for tool in apt-get dpkg dpkg-shlibdeps help2man python3 runuser setpriv flock; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs what packaging needs)"
done

# Two build folders on one machine must not install and purge at the same time.
exec 9>/run/lock/vorpa-install-test.lock
flock --timeout 600 9 || { echo "FAIL: another install test holds the lock" >&2; exit 1; }

for pkg in vorpa-b2b vorpa-appserver; do
  # ("not-installed" is what dpkg may remember of a purged package.)
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q -e " installed$" -e "config-files$" -e "unpacked$" -e "half-"; then
    skip "$pkg is installed on this machine; the test would purge it"
  fi
done
if getent passwd vorpa >/dev/null; then
  skip "a user 'vorpa' exists on this machine; the test would delete it"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorpa-install-test.XXXXXX")
server_pid=""
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
  local status=$?
  trap - EXIT
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vorpa-b2b vorpa-appserver >/dev/null 2>&1 || true
  if [ "$status" -ne 0 ] && [ -f "$work/server.log" ]; then
    echo "--- server log" >&2
    tail -n 30 "$work/server.log" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== packages"
VORPA_BUILD_DIR="$build_dir" VORPA_DIST_DIR="$work/dist" "$source_dir/scripts/package" >"$work/package.log" 2>&1 \
  || { cat "$work/package.log" >&2; fail "scripts/package failed"; }
client_deb=$(ls "$work"/dist/vorpa-b2b_*.deb)
server_deb=$(ls "$work"/dist/vorpa-appserver_*.deb)
dpkg-deb --field "$client_deb" Depends | grep -q "qt6-translations-l10n" || fail "client does not depend on qt6-translations-l10n"
dpkg-deb --field "$server_deb" Depends | grep -q "libqt6sql6-sqlite" || fail "server does not depend on the SQLite driver"

echo "== install"
# apt-get resolves the dependencies dpkg-shlibdeps found.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$client_deb" "$server_deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg -L vorpa-b2b vorpa-appserver | sort -u >"$work/files"

for f in /usr/bin/vorpa-b2b /usr/bin/vorpa-appserver /etc/vorpa/appserver.conf \
         /lib/systemd/system/vorpa-appserver.service /usr/share/applications/vorpa-b2b.desktop \
         /usr/share/icons/hicolor/48x48/apps/vorpa-b2b.png /usr/share/icons/hicolor/128x128/apps/vorpa-b2b.png \
         /usr/share/man/man1/vorpa-b2b.1.gz /usr/share/man/man1/vorpa-appserver.1.gz \
         /usr/share/doc/vorpa-b2b/copyright /usr/share/doc/vorpa-appserver/copyright; do
  [ -e "$f" ] || fail "$f is not installed"
done
# The manual pages carry the options of the installed programs.
zcat /usr/share/man/man1/vorpa-appserver.1.gz | grep -q -- 'config' || fail "server manual page lacks --config"
zcat /usr/share/man/man1/vorpa-b2b.1.gz | grep -q -- 'print\\\?-workstation\\\?-id' \
  || fail "client manual page lacks --print-workstation-id"

# The service user: a system account without a login, home in its data folder.
IFS=: read -r _ _ uid _ _ home shell < <(getent passwd vorpa) || fail "user vorpa was not created"
[ "$uid" -lt 1000 ] || fail "vorpa is not a system user (uid $uid)"
[ "$home" = /var/lib/vorpa ] || fail "vorpa's home is $home"
case "$shell" in */nologin|*/false) ;; *) fail "vorpa has a login shell: $shell" ;; esac
[ "$(stat -c '%U %a' /var/lib/vorpa)" = "vorpa 700" ] || fail "/var/lib/vorpa is $(stat -c '%U %a' /var/lib/vorpa)"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/vorpa-b2b.desktop || fail "desktop entry is not valid"
fi
grep -q '^Name\[tr\]=Vorpa Otomotiv B2B Programı$' /usr/share/applications/vorpa-b2b.desktop || fail "no Turkish name"

# Enabled as debhelper would enable it, so it starts at boot where systemd runs.
[ -L /etc/systemd/system/multi-user.target.wants/vorpa-appserver.service ] || fail "the service is not enabled"

echo "== systemd-analyze verify"
if command -v systemd-analyze >/dev/null; then
  # Without a running systemd the tool still checks the unit's syntax, its directives and its
  # command; what it cannot do here is run "man" for the Documentation= line when man-db is
  # missing, which says nothing about the unit.
  systemd-analyze verify /lib/systemd/system/vorpa-appserver.service >"$work/verify.log" 2>&1 || true
  if grep -v -e "Command 'man vorpa-appserver(1)' failed" -e '^$' "$work/verify.log" | grep -q .; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify complains about the unit"
  fi
else
  echo "(systemd-analyze not installed: not checked)"
fi
grep -q '^ExecStart=/usr/bin/vorpa-appserver --config /etc/vorpa/appserver.conf$' \
  /lib/systemd/system/vorpa-appserver.service || fail "unknown ExecStart"

echo "== admin command against the installed database"
runuser -u vorpa -- /usr/bin/vorpa-appserver --config /etc/vorpa/appserver.conf list-users >"$work/users" 2>"$work/admin.log" \
  || { cat "$work/admin.log" >&2; fail "list-users as vorpa failed"; }
grep -q DEMO "$work/users" || fail "list-users did not list the sample dealer"
[ "$(stat -c '%U %a' /var/lib/vorpa/vorpa.db)" = "vorpa 600" ] || fail "database is $(stat -c '%U %a' /var/lib/vorpa/vorpa.db)"

echo "== the installed server as the service runs it"
# The update the wholesaler puts behind /exe/VorpaSetup.exe.
install -o vorpa -g vorpa -m 0600 "$work/dist/VorpaSetup.exe" /var/lib/vorpa/VorpaSetup.exe
# As the unit: user vorpa, its working folder and umask, the configuration file; free loopback
# ports and the setup file on the command line, which wins over the file.
# setpriv changes user and execs, as systemd does, so the test signals the server itself.
(cd /var/lib/vorpa && umask 0077 && exec env HOME=/var/lib/vorpa USER=vorpa QT_QPA_PLATFORM=offscreen \
   setpriv --reuid vorpa --regid vorpa --init-groups \
   /usr/bin/vorpa-appserver --config /etc/vorpa/appserver.conf --listen 127.0.0.1 --port 0 --web-port 0 \
   --setup-file /var/lib/vorpa/VorpaSetup.exe) >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 240); do
  grep -q '^listening ' "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || fail "the installed server ended"
  sleep 0.5
done
line=$(grep -m1 '^listening ' "$work/server.out") || fail "the installed server did not start listening"
tcp_port=$(sed -n 's/.*tcp=\([0-9]*\).*/\1/p' <<<"$line")
web_port=$(sed -n 's/.*web=\([0-9]*\).*/\1/p' <<<"$line")
[ "$(ps -o user= -p "$server_pid")" = vorpa ] || fail "the server does not run as vorpa"

# One remote call over the documented protocol (the client of the server benchmark), and the
# update download from the web side.
python3 - "$source_dir/bench/appserver" "$tcp_port" "$web_port" "$work/dist/VorpaSetup.exe" "$work/download" <<'PY'
import sys, urllib.request
sys.path.insert(0, sys.argv[1])
from load_server import Client, v_str
client = Client(int(sys.argv[2]), timeout=60)
record = client.call("BuyukGetir", v_str("VORPA-DEMO"))
client.close()
assert record and record["fields"].get("FVarmi"), "BuyukGetir did not know the sample workstation: %r" % (record,)
with urllib.request.urlopen("http://127.0.0.1:%s/exe/VorpaSetup.exe" % sys.argv[3], timeout=60) as answer:
    body = answer.read()
assert body == open(sys.argv[4], "rb").read(), "the served setup differs from dist/VorpaSetup.exe"
open(sys.argv[5], "wb").write(body)
print("remote call and update download: ok")
PY

kill -TERM "$server_pid"
wait "$server_pid" || fail "the server did not stop cleanly on SIGTERM"
server_pid=""

echo "== reinstall keeps the data"
before=$(md5sum /var/lib/vorpa/vorpa.db)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "$server_deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "reinstalling the server failed"; }
[ "$(md5sum /var/lib/vorpa/vorpa.db)" = "$before" ] || fail "reinstalling the server changed the database"
[ "$(stat -c '%U %a' /var/lib/vorpa)" = "vorpa 700" ] || fail "/var/lib/vorpa is $(stat -c '%U %a' /var/lib/vorpa) after reinstall"

echo "== the update as the client starts it"
# The client saves the download and starts it with /silent; as root it installs the client
# package it carries (the same version here, so apt has nothing to change) and says nothing.
chmod 0700 "$work/download"
"$work/download" /silent >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "VorpaSetup.exe /silent failed"; }
dpkg-query -W -f='${Status}' vorpa-b2b | grep -q "install ok installed" || fail "client not installed after the update"

echo "== the installed client"
mkdir -p "$work/home"
id=$(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
     timeout 60 /usr/bin/vorpa-b2b --print-workstation-id) || fail "vorpa-b2b --print-workstation-id failed"
[ -n "$id" ] || fail "no workstation identifier printed"
echo "workstation: $id"

echo "== purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vorpa-b2b vorpa-appserver >"$work/purge.log" 2>&1 \
  || { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
for pkg in vorpa-b2b vorpa-appserver; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q -v "not-installed$"; then
    fail "$pkg is still known to dpkg"
  fi
done
for path in /var/lib/vorpa /etc/vorpa /etc/systemd/system/multi-user.target.wants/vorpa-appserver.service; do
  [ ! -e "$path" ] || fail "$path is left after purge"
done
! getent passwd vorpa >/dev/null || fail "user vorpa is left after purge"
! getent group vorpa >/dev/null || fail "group vorpa is left after purge"
while read -r f; do
  # Shared folders (/usr/bin, the icon theme's folders) stay; nothing of the packages' own may.
  if [ -e "$f" ] && [ ! -d "$f" ]; then fail "$f is left after purge"; fi
done <"$work/files"
echo "PASS"
