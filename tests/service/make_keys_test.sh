#!/usr/bin/env bash
# service/make-keys.sh, the script that makes a machine's keys at install: what it makes,
# that it keeps what is sound (the token key above all), and that it remakes certificates
# that are missing, mismatched or about to expire, never leaving a CA key behind.
#   make_keys_test.sh <make-keys.sh>
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # description command...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
sums() { (cd "$1" && sha256sum ca.pem server.pem server.key token.key); }
pubkey_of_cert() { openssl x509 -in "$1" -noout -pubkey; }
pubkey_of_key() { openssl pkey -in "$1" -pubout; }
only_expected_files() { [ "$(ls -A "$1" | tr '\n' ' ')" = "ca.pem server.key server.pem token.key " ]; }
modes() { [ "$(cd "$1" && stat -c '%n %a' ca.pem server.pem server.key token.key | tr '\n' ' ')" = \
  "ca.pem 644 server.pem 644 server.key 600 token.key 600 " ]; }
# A consistent CA, certificate and key that expire in 10 days, as an old install would hold.
expiring_set() {
  local d=$1
  openssl ecparam -name prime256v1 -genkey -noout -out "$d/old-ca.key"
  openssl req -x509 -new -key "$d/old-ca.key" -days 10 -subj /CN=old -out "$d/ca.pem" 2>/dev/null
  openssl ecparam -name prime256v1 -genkey -noout -out "$d/server.key"
  openssl req -new -key "$d/server.key" -subj /CN=localhost -out "$d/server.csr"
  openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/old-ca.key" -CAcreateserial -days 10 \
    -out "$d/server.pem" 2>/dev/null
  rm -f "$d/old-ca.key" "$d/server.csr" "$d/ca.srl"
}

keys=$work/keys
sh "$script" "$keys"
check "a first run makes the CA, the certificate, its key and the token key, and nothing else" only_expected_files "$keys"
check "keys are 0600, certificates 0644" modes "$keys"
check "the certificate is signed by the CA" openssl verify -CAfile "$keys/ca.pem" "$keys/server.pem"
check "the certificate names 127.0.0.1" sh -c "openssl x509 -in '$keys/server.pem' -noout -ext subjectAltName | grep -q 127.0.0.1"
check "the token key holds 32 bytes" test "$(stat -c %s "$keys/token.key")" -eq 32
check "no file holds the CA's key" sh -c "! grep -l 'PRIVATE KEY' '$keys/ca.pem' '$keys/server.pem'"

sums "$keys" >"$work/first"
sh "$script" "$keys"
check "a second run keeps every file as it was" sh -c "cd '$keys' && sha256sum -c --quiet '$work/first'"

# Each broken state: the certificates are made anew, the token key is kept.
for broken in "server.pem missing" "a key that is not the certificate's" "a certificate of another CA" \
              "a certificate expiring within 30 days" "a left-over half-made set"; do
  cp "$keys/token.key" "$work/token.before"
  case $broken in
    "server.pem missing") rm "$keys/server.pem" ;;
    "a key that is not the certificate's") openssl ecparam -name prime256v1 -genkey -noout -out "$keys/server.key" ;;
    "a certificate of another CA") sh "$script" "$work/other" && cp "$work/other/ca.pem" "$keys/ca.pem" ;;
    "a certificate expiring within 30 days") expiring_set "$keys" ;;
    "a left-over half-made set") mkdir "$keys/.new.abc" && mv "$keys/ca.pem" "$keys/.new.abc/" ;;
  esac
  old_cert=$(openssl x509 -in "$keys/server.pem" -noout -fingerprint 2>/dev/null || true)
  sh "$script" "$keys"
  check "$broken: the certificate is made anew" \
    test "$(openssl x509 -in "$keys/server.pem" -noout -fingerprint)" != "$old_cert"
  check "$broken: it is signed by the new CA" openssl verify -CAfile "$keys/ca.pem" "$keys/server.pem"
  check "$broken: it matches its key" test "$(pubkey_of_cert "$keys/server.pem")" = "$(pubkey_of_key "$keys/server.key")"
  check "$broken: it lasts more than 30 days" openssl x509 -in "$keys/server.pem" -noout -checkend 2592000
  check "$broken: the token key is kept" cmp -s "$work/token.before" "$keys/token.key"
  check "$broken: nothing else is left" only_expected_files "$keys"
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
