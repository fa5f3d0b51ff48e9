#!/usr/bin/env bash
# The packages as a user gets them, on this machine, as root: installs the ones
# scripts/package.sh built in build-deb/, checks the service's user and the keys made at
# install, starts the installed service as its units would (the socket's addresses and the
# service's ExecStart and User= under systemd-socket-activate, in a network namespace of
# its own, without privileges and unable to make memory writable and executable, since
# this machine runs no systemd), runs a job from the installed program started by its
# desktop entry's Exec= line under Xvfb, shows that a token outlives a restart of the
# service, then removes and purges both packages and checks that purge leaves nothing.
# The machine is left as it was found, also when a step fails: whatever the test started
# is stopped, and the packages, with any package apt brought in for them, are purged.
#   bash scripts/package-install-test.sh     (a PNG of the window: build-deb/installed-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(pwd)/build-deb
state=/var/lib/lirato-speech-service
units=/lib/systemd/system
user=_lirato
packages=(lirato lirato-speech-service)

say() { echo "== $*"; }
die() { echo "package-install-test.sh: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (it installs and purges the packages)"
ls "$out"/lirato_*.deb "$out"/lirato-speech-service_*.deb >/dev/null 2>&1 || die "no packages in $out; run scripts/package.sh"
# Never touch a copy someone installed or a service someone runs.
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    die "$p is already on this machine; remove it first"
  fi
done
getent passwd "$user" >/dev/null && die "the user $user exists already"
[ -e "$state" ] && die "$state exists already"
for port in 18443 18080; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then die "something listens on 127.0.0.1:$port"; fi
done

work=$(mktemp -d)
chmod 755 "$work"
dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort >"$work/before"
service_pid=""
stop_service() {
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
}
cleanup() {
  local status=$?
  stop_service
  if [ "$status" -ne 0 ] && [ -s "$work/service.log" ]; then
    echo "-- the service's log:" >&2
    cat "$work/service.log" >&2
  fi
  local installed=()
  for p in "${packages[@]}"; do
    if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then installed+=("$p"); fi
  done
  # dpkg, since apt no longer knows a package from a file once it is removed.
  [ ${#installed[@]} -eq 0 ] || dpkg --purge "${installed[@]}" >/dev/null 2>&1 || true
  dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort >"$work/after"
  local added
  added=$(comm -13 "$work/before" "$work/after")
  # shellcheck disable=SC2086
  [ -z "$added" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null 2>&1 || true
  rm -rf "$work"
  [ "$status" -eq 0 ] || echo "package-install-test.sh: FAILED; the machine is as it was before the test" >&2
}
trap cleanup EXIT

install_packages() {
  (cd "$out" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./lirato_*.deb ./lirato-speech-service_*.deb \
     >"$work/apt.log" 2>&1) || { cat "$work/apt.log"; die "apt-get install failed"; }
}

say "install the packages"
install_packages
dpkg -L "${packages[@]}" | sort -u >"$work/files"

say "the service's user and the keys made at install"
getent passwd "$user" | grep -q ':/usr/sbin/nologin$' || die "$user is missing or may log in: $(getent passwd "$user")"
expect_file() {  # path owner mode
  [ -f "$1" ] || die "$1 is missing"
  local got
  got=$(stat -c '%U %a' "$1")
  [ "$got" = "$2 $3" ] || die "$1 is '$got', not '$2 $3'"
}
expect_file "$state/server.key" "$user" 600
expect_file "$state/token.key" "$user" 600
expect_file "$state/ca.pem" root 644
expect_file "$state/server.pem" root 644
[ "$(stat -c '%a' "$state")" = 755 ] || die "$state is not 755"
ls -A "$state" | grep -qvxE 'ca\.pem|server\.pem|server\.key|token\.key' && die "$state holds more: $(ls -A "$state")"
openssl verify -CAfile "$state/ca.pem" "$state/server.pem" >/dev/null || die "server.pem is not signed by ca.pem"
grep -q "$state/ca.pem" /usr/bin/lirato || die "the installed program does not name $state/ca.pem"
# A reinstall keeps every key, so tokens and trust survive upgrades.
sha256sum "$state"/* >"$work/keys"
(cd "$out" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall ./lirato-speech-service_*.deb \
   >"$work/apt.log" 2>&1) || { cat "$work/apt.log"; die "reinstall failed"; }
sha256sum -c --quiet "$work/keys" || die "a reinstall changed the keys"

say "systemd-analyze verify"
verify=$(systemd-analyze verify "$units/lirato-speech-service.socket" "$units/lirato-speech-service.service" 2>&1) || true
[ -z "$verify" ] || { echo "$verify"; die "systemd-analyze verify reported the above"; }
[ -L /etc/systemd/system/sockets.target.wants/lirato-speech-service.socket ] || die "the socket is not enabled"

# One value of a unit: the last "key=" line.
unit_value() { sed -n "s/^$2=//p" "$units/$1" | tail -1; }
mapfile -t listen < <(sed -n 's/^ListenStream=//p' "$units/lirato-speech-service.socket")
[ "${listen[*]}" = "127.0.0.1:18443 127.0.0.1:18080" ] || die "the socket listens on ${listen[*]}"
read -r -a exec_start <<<"$(unit_value lirato-speech-service.service ExecStart)"
unit_user=$(unit_value lirato-speech-service.service User)
grep -qx 'PrivateNetwork=yes' "$units/lirato-speech-service.service" || die "the unit's sandbox changed; review this test"
grep -qx 'MemoryDenyWriteExecute=yes' "$units/lirato-speech-service.service" || die "the unit's sandbox changed; review this test"

# As the unit starts it: systemd-socket-activate binds the socket's addresses as root and
# starts the service on the first connection; the service enters a network namespace of
# its own (PrivateNetwork=) as the unit's user, with no capabilities (NoNewPrivileges=,
# CapabilityBoundingSet=) and no writable executable memory (MemoryDenyWriteExecute=,
# the kernel's PR_SET_MDWE).
start_service() {
  # The environment systemd gives a unit with User=: nothing of root's.
  local words=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/
               USER="$unit_user" LOGNAME="$unit_user" SHELL=/usr/sbin/nologin systemd-socket-activate)
  for address in "${listen[@]}"; do words+=("--listen=$address"); done
  words+=(unshare --net -- setpriv --reuid="$unit_user" --regid="$unit_user" --clear-groups --no-new-privs
          --inh-caps=-all --bounding-set=-all --
          /usr/bin/python3 -c 'import ctypes, os, sys
if ctypes.CDLL(None, use_errno=True).prctl(65, 1, 0, 0, 0) != 0:
    sys.exit("PR_SET_MDWE: " + os.strerror(ctypes.get_errno()))
os.execv(sys.argv[1], sys.argv[1:])' "${exec_start[@]}")
  : >"$work/service.log"
  "${words[@]}" >"$work/service.out" 2>>"$work/service.log" &
  service_pid=$!
  for _ in $(seq 1 100); do
    grep -q ':18080' "$work/service.log" && return 0
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/service.log"
  die "systemd-socket-activate did not listen"
}

token_url="https://127.0.0.1:18443/oauth/2.0/token?grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u"
speak() {  # token output.mp3: the speech endpoint's MP3 for a short text, decoded to check it
  curl -sS --max-time 60 -o "$2" -w '%{http_code}' --data-urlencode "tex=安装以后的服务还认得这个令牌。" \
    --data "lan=zh&cuid=install-test&ctp=1&aue=3&tok=$1" http://127.0.0.1:18080/text2audio >"$work/code"
  [ "$(cat "$work/code")" = 200 ] || die "the speech endpoint answered $(cat "$work/code"): $(head -c 300 "$2")"
  decoded_seconds "$2" >/dev/null
}
decoded_seconds() {  # prints the length of a decodable MP3 of at least a second, or fails
  local seconds
  mpg123 -q -w "$work/decoded.wav" "$1" 2>/dev/null || die "$1 does not decode as MP3"
  seconds=$(soxi -D "$work/decoded.wav")
  awk -v s="$seconds" 'BEGIN { exit !(s >= 1) }' || die "$1 holds only $seconds s of audio"
  echo "$seconds"
}

say "start the installed service as its units would"
start_service
grep -q 'token-port=' "$work/service.out" && die "the service started before any connection"
token=$( (curl -sS --max-time 30 --cacert "$state/ca.pem" "$token_url" || true) |
  sed -n 's/.*"access_token" *: *"\([0-9a-f]*\)".*/\1/p')
[ -n "$token" ] || { cat "$work/service.log"; die "no token from the token endpoint, with the machine's CA trusted"; }
grep -q 'token-port=18443 speech-port=18080' "$work/service.out" || die "the service did not take the sockets it was given"
[ "$(ps -o user= -p "$service_pid" | tr -d ' ')" = "$unit_user" ] || die "the service runs as $(ps -o user= -p "$service_pid")"

say "a job from the installed program, started by its desktop entry under Xvfb"
read -r -a program <<<"$(sed -n 's/^Exec=//p' /usr/share/applications/lirato.desktop)"
home=$work/home
mkdir -p "$home"
chown nobody:nogroup "$home"
cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
home=$1; shot=$2; shift 2
"$@" & pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do xdotool search --name Lirato >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
printf '你好，世界。这是从安装的程序合成的语音。' | xclip -selection clipboard
# No window manager: the window stands at 50, 50 as the form places it. The paste button
# (左键粘贴右键清空), then 语音合成.
xdotool mousemove 330 462 click 1
sleep 0.5
xdotool mousemove 510 442 click 1
# The job is done when its MP3 has stopped growing.
last=-1
for _ in $(seq 1 300); do
  size=$(stat -c %s "$home"/Music/yuyin*.mp3 2>/dev/null | head -1 || true)
  if [ -n "$size" ] && [ "$size" -gt 0 ] && [ "$size" = "$last" ]; then break; fi
  last=${size:--1}
  sleep 1
done
sleep 1
import -window root -crop 737x502+50+50 +repage "$shot"
SESSION
chmod 644 "$work/session.sh"
shot=$home/window.png
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$home" "$shot" "${program[@]}" \
  >"$work/session.log" 2>&1 || { cat "$work/session.log"; die "the program's session failed"; }
cp "$shot" "$out/installed-window.png"
mp3=$(ls "$home"/Music/yuyin*.mp3 2>/dev/null | head -1)
[ -n "$mp3" ] || { cat "$work/session.log"; die "the installed program wrote no MP3 into $home/Music"; }
echo "the program wrote $(basename "$mp3"): $(decoded_seconds "$mp3") s of speech"

say "a token outlives a restart of the service"
stop_service
start_service
speak "$token" "$work/after-restart.mp3"
stop_service

say "remove keeps the keys and the user; a new install uses them; purge leaves nothing"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "${packages[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; die "remove failed"; }
sha256sum -c --quiet "$work/keys" || die "remove changed or deleted the keys"
getent passwd "$user" >/dev/null || die "remove deleted the user"
install_packages
sha256sum -c --quiet "$work/keys" || die "installing again changed the keys"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; die "purge failed"; }
[ ! -e "$state" ] || die "purge left $state"
getent passwd "$user" >/dev/null && die "purge left the user $user"
getent group "$user" >/dev/null && die "purge left the group $user"
left=()
while read -r path; do
  # Directories shared with other packages stay; every file of ours must be gone.
  if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || die "purge left ${left[*]}"
leftovers=$(find /etc/systemd /var/lib/systemd -name 'lirato*' 2>/dev/null || true)
[ -z "$leftovers" ] || die "purge left $leftovers"
say "installed, used, removed and purged"
