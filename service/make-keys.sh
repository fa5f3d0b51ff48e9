#!/bin/sh
# Makes a machine's keys for the local speech service in DIR, or keeps those it has:
#   ca.pem      the CA certificate the client trusts (0644)
#   server.pem  the token endpoint's certificate (127.0.0.1, localhost), signed by the CA (0644)
#   server.key  its private key (0600)
#   token.key   the token signing key, 32 random bytes (0600); never replaced, so that
#               tokens stay valid across restarts and upgrades
# The CA's own key exists only while it signs and is then deleted: nothing can ever
# issue another certificate that the client trusts. The certificates are made anew (with
# a new CA) when one is missing, does not match its key or the CA, or expires within 30
# days. Keys are owned by OWNER when given (as root); the rest by the caller.
#   make-keys.sh DIR [OWNER]        (OPENSSL names the openssl program; default openssl)
set -eu
dir=$1
owner=${2:-}
openssl=${OPENSSL:-openssl}
days=3650
renew_before=$((30 * 24 * 3600))

umask 077
mkdir -p "$dir"
chmod 755 "$dir"

certificates_usable() {
  [ -s "$dir/ca.pem" ] && [ -s "$dir/server.pem" ] && [ -s "$dir/server.key" ] || return 1
  "$openssl" verify -CAfile "$dir/ca.pem" "$dir/server.pem" >/dev/null 2>&1 || return 1
  "$openssl" x509 -in "$dir/server.pem" -noout -checkend "$renew_before" >/dev/null 2>&1 || return 1
  [ "$("$openssl" x509 -in "$dir/server.pem" -noout -pubkey)" = "$("$openssl" pkey -in "$dir/server.key" -pubout)" ]
}

# New files are made beside the old ones and renamed into place, so that a half-finished
# run leaves nothing that looks complete; what an interrupted run left is removed.
rm -rf "$dir"/.new.*
work=$(mktemp -d "$dir/.new.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ ! -s "$dir/token.key" ]; then
  "$openssl" rand -out "$work/token.key" 32
  [ -z "$owner" ] || chown "$owner:" "$work/token.key"
  mv "$work/token.key" "$dir/token.key"
fi

if ! certificates_usable; then
  "$openssl" ecparam -name prime256v1 -genkey -noout -out "$work/ca.key"
  "$openssl" req -x509 -new -key "$work/ca.key" -sha256 -days "$days" \
    -subj "/CN=Lirato local speech service CA ($(hostname 2>/dev/null || echo localhost))" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$work/ca.pem"
  "$openssl" ecparam -name prime256v1 -genkey -noout -out "$work/server.key"
  "$openssl" req -new -key "$work/server.key" -subj "/CN=localhost" -out "$work/server.csr"
  cat >"$work/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
  "$openssl" x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
    -sha256 -days "$days" -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
  rm -f "$work/ca.key"
  chmod 644 "$work/ca.pem" "$work/server.pem"
  [ -z "$owner" ] || chown "$owner:" "$work/server.key"
  # The key before its certificate, the CA last: until the CA is replaced, the client
  # refuses the new certificate instead of trusting a mismatched pair.
  mv "$work/server.key" "$dir/server.key"
  mv "$work/server.pem" "$dir/server.pem"
  mv "$work/ca.pem" "$dir/ca.pem"
fi
