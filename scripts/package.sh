#!/usr/bin/env bash
# Builds the Debian packages from a copy of this tree in build-deb/ (dpkg-buildpackage
# puts its results beside the source, so the copy keeps them out of the work tree), then
# checks what they ship: lintian with no error and no warning, the file lists (units,
# icons, metainfo, man pages; no private key of any kind), stripped programs, and the
# desktop entry, the metainfo and the service unit's exposure with the tools made for them
# (desktop-file-validate, appstreamcli, systemd-analyze security).
#   bash scripts/package.sh     the packages end in build-deb/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-deb
src=$out/lirato-1.1.0
if [ ! -d third_party ]; then
  echo "package.sh: the dictionary data is missing; run scripts/install-deps.sh first" >&2
  exit 1
fi

echo "== ${out}: the Debian packages"
rm -rf "$out"
mkdir -p "$src"
# What git tracks or would track, as it stands in the work tree, and the fetched data.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
  xargs -0 cp --parents -t "$src"
cp -r third_party "$src/"
start=$(date +%s)
(cd "$src" && DEB_BUILD_OPTIONS="parallel=2 ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -b -us -uc >../build.log 2>&1) || {
  tail -60 "$out/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed (log: $out/build.log)" >&2
  exit 1
}
echo "== packages built in $(( $(date +%s) - start )) s"
ls "$out"/*.deb

failed=0
fail() { echo "package.sh: $*" >&2; failed=1; }

echo "== lintian"
# --fail-on warning: a warning fails as an error does; overrides carry their reasons.
lintian --fail-on error,warning --display-level ">=warning" --show-overrides "$out"/*.changes || fail "lintian reported the above"

echo "== file lists"
list() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
program_deb=$(ls "$out"/lirato_*.deb)
service_deb=$(ls "$out"/lirato-speech-service_*.deb)
expect() {
  local deb=$1; shift
  for path in "$@"; do
    list "$deb" | grep -qx "$path" || fail "$(basename "$deb") lacks $path"
  done
}
expect "$program_deb" /usr/bin/lirato /usr/bin/lirato-speak /usr/share/man/man1/lirato-speak.1.gz \
  /usr/share/applications/lirato.desktop \
  /usr/share/metainfo/com.torvy.lirato.metainfo.xml /usr/share/man/man1/lirato.1.gz \
  /usr/share/icons/hicolor/scalable/apps/lirato.svg /usr/share/icons/hicolor/48x48/apps/lirato.png \
  /usr/share/icons/hicolor/256x256/apps/lirato.png
expect "$service_deb" /usr/bin/lirato-speech-service /usr/share/lirato/pinyin.dict \
  /usr/libexec/lirato-speech-service/make-keys /usr/share/man/man8/lirato-speech-service.8.gz \
  /lib/systemd/system/lirato-speech-service.service /lib/systemd/system/lirato-speech-service.socket \
  /usr/lib/sysusers.d/lirato-speech-service.conf
for deb in "$out"/*.deb; do
  # No key, certificate or user unit of the build machine: each machine makes its own.
  if list "$deb" | grep -E '\.(key|pem|crt)$|/systemd/user/'; then
    fail "$(basename "$deb") ships the files above"
  fi
  # Any PEM private key, whatever the file is called.
  extracted=$(mktemp -d)
  dpkg-deb -x "$deb" "$extracted"
  if grep -rlE -- '-----BEGIN ([A-Z]+ )?PRIVATE KEY-----' "$extracted"; then
    fail "$(basename "$deb") ships a private key in the files above"
  fi
  rm -rf "$extracted"
done
# Stripped: the debug symbols went to the -dbgsym packages.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$program_deb" "$check"
dpkg-deb -x "$service_deb" "$check"
for binary in "$check"/usr/bin/*; do
  if file "$binary" | grep -q 'not stripped'; then fail "$binary is not stripped"; fi
done
ls "$out"/lirato-dbgsym_*.deb "$out"/lirato-speech-service-dbgsym_*.deb >/dev/null || fail "no -dbgsym packages"

echo "== desktop entry, metainfo, units"
desktop-file-validate "$check/usr/share/applications/lirato.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$check/usr/share/metainfo/com.torvy.lirato.metainfo.xml" || fail "appstreamcli validate"
# systemd-analyze verify needs the installed system around the units: the install test
# runs it (scripts/package-install-test.sh).
score=$(systemd-analyze security --offline=true --root="$check" lirato-speech-service.service 2>&1 | \
  sed -n 's/.*Overall exposure level for lirato-speech-service.service: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: ${score:-?}"
awk -v s="${score:-99}" 'BEGIN { exit !(s <= 2.0) }' || fail "the service unit's exposure ${score:-?} is above 2.0"

[ "$failed" -eq 0 ] || exit 1
echo "== packages checked"
