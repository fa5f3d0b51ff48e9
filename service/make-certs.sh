#!/usr/bin/env bash
# Makes the local CA and the token endpoint's server certificate (127.0.0.1, localhost)
# in the directory given, for the build. Usage: make-certs.sh OPENSSL DIR
set -euo pipefail
openssl=$1
dir=$2
mkdir -p "$dir"
cd "$dir"
umask 077

"$openssl" ecparam -name prime256v1 -genkey -noout -out ca.key
"$openssl" req -x509 -new -key ca.key -sha256 -days 3650 -subj "/CN=Lirato local speech service CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.pem

"$openssl" ecparam -name prime256v1 -genkey -noout -out server.key
"$openssl" req -new -key server.key -subj "/CN=localhost" -out server.csr
cat > server.ext <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
"$openssl" x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 825 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
chmod 644 ca.pem server.pem
