#!/bin/sh
# Vorpa B2B client update for Debian. The client downloads this file from the server's
# /exe/VorpaSetup.exe into ~/.local/share/VorpaSetup.exe, starts it with "/silent" and ends; the
# client package (vorpa-b2b_*.deb) follows the marker line at the end of this script.
# It installs the package with the administrator's consent (pkexec asks for the password in a
# window; as root it needs nobody's) and starts the new client.
# Other arguments than "/silent" are ignored: the update never asks anything but the password.
set -u

self=$(readlink -f "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorpa-setup.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# apt reads a local package as its unprivileged "_apt" user when it can.
chmod 0755 "$work"

fail() {
    message="Vorpa B2B güncellemesi kurulamadı: $1"
    echo "$message" >&2
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        if command -v zenity >/dev/null; then
            zenity --error --title "Vorpa B2B" --text "$message" 2>/dev/null
        elif command -v kdialog >/dev/null; then
            kdialog --title "Vorpa B2B" --error "$message" 2>/dev/null
        elif command -v notify-send >/dev/null; then
            notify-send "Vorpa B2B" "$message" 2>/dev/null
        fi
    fi
    exit 1
}

line=$(awk '/^__VORPA_CLIENT_PACKAGE_FOLLOWS__$/ { print NR + 1; exit }' "$self")
[ -n "$line" ] || fail "kurulum dosyası bozuk."
tail -n +"$line" "$self" > "$work/vorpa-b2b.deb" || fail "paket çıkarılamadı."
chmod 0644 "$work/vorpa-b2b.deb"
dpkg-deb --field "$work/vorpa-b2b.deb" Package 2>/dev/null | grep -qx vorpa-b2b || fail "kurulum dosyası bozuk."

if [ "$(id -u)" -eq 0 ]; then
    run_as_root=""
elif command -v pkexec >/dev/null; then
    run_as_root="pkexec"
else
    fail "yönetici yetkisi alınamadı (pkexec yok); yeni paketi sistem yöneticisi kurmalıdır."
fi

# apt resolves any new dependency of the new version.
# pkexec clears the environment, so the front end is set on the far side of it.
if ! $run_as_root /usr/bin/env DEBIAN_FRONTEND=noninteractive /usr/bin/apt-get install -y "$work/vorpa-b2b.deb" \
        >"$work/apt.log" 2>&1; then
    tail -n 5 "$work/apt.log" >&2
    fail "apt-get install başarısız oldu (ayrıntı: yukarıda)."
fi

# The new client starts in place of the one that downloaded the update.
if [ "$(id -u)" -ne 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v vorpa-b2b >/dev/null; then
    setsid vorpa-b2b >/dev/null 2>&1 </dev/null &
fi
exit 0
__VORPA_CLIENT_PACKAGE_FOLLOWS__
