/*
 * Turns one HTTP request to the token endpoint into a reply. It splits the target into path and
 * query, then takes the form from the query of a GET or from the body of a form POST. It checks
 * the parameters in a fixed order before asking the TokenSigner for a token. Each failed check
 * returns at once through Error, so a request with several faults gets the status of the first one
 * met: path, method, decoding, repeats, missing grant_type, client, then grant type.
 */
#include "service/protocol/token_grant.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "service/protocol/form_decoding.h"
#include "service/protocol/json_text.h"

namespace lirato::service {
namespace {

// Pairs an HTTP status with the OAuth error object that OAuthErrorBody builds from the code and
// description.
TokenReply Error(int status, std::string_view code, std::string_view description) {
  return {status, OAuthErrorBody(code, description)};
}

// Compares secrets in time that does not depend on where they differ.
bool SameSecret(const std::string& given, const std::string& expected) {
  // The size check comes first because CRYPTO_memcmp reads given.size() bytes from both buffers;
  // only the content comparison runs in constant time.
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

TokenReply GrantToken(const TokenRequest& request, const ClientList& clients,
                      const TokenSigner& signer, TokenSigner::Clock::time_point now) {
  // Without a '?', question is npos: substr(0, npos) keeps the whole target as the path and the
  // query stays empty. "/oauth/2.0/token?grant_type=x" splits into the path and "grant_type=x".
  const auto question = request.target.find('?');
  const std::string_view path = request.target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : request.target.substr(question + 1);
  if (path != kTokenPath) return Error(404, "invalid_request", "unknown path");

  std::optional<FormFields> fields;
  if (request.method == "GET") {
    fields = DecodeForm(query, PlusMeans::Space);
  } else if (request.method == "POST") {
    if (!IsFormContentType(request.contentType)) {
      return Error(400, "invalid_request", "the body must be application/x-www-form-urlencoded");
    }
    fields = DecodeForm(request.body, PlusMeans::Space);
  } else {
    return Error(405, "invalid_request", "use GET or POST");
  }
  if (!fields) return Error(400, "invalid_request", "malformed percent escape");
  // Only these three names are checked for repeats, so "client_id=a&client_id=b" gives 400 instead
  // of one of the two being chosen.
  for (const std::string_view name : {"grant_type", "client_id", "client_secret"}) {
    if (CountFields(*fields, name) > 1) {
      return Error(400, "invalid_request", std::string(name) + " given more than once");
    }
  }
  const auto grantType = FieldValue(*fields, "grant_type");
  if (!grantType) return Error(400, "invalid_request", "grant_type is missing");

  const auto clientId = FieldValue(*fields, "client_id");
  const auto clientSecret = FieldValue(*fields, "client_secret");
  // Ids are not secret; only the secret is compared in constant time.
  const auto client = std::find_if(clients.begin(), clients.end(), [&](const ClientCredentials& known) {
    return clientId && known.clientId == *clientId;
  });
  if (!clientSecret || client == clients.end() || !SameSecret(*clientSecret, client->clientSecret)) {
    return Error(401, "invalid_client", "unknown client or wrong secret");
  }
  // This check comes after client authentication, so a bad client with a bad grant_type gets 401,
  // not 400.
  if (*grantType != "client_credentials") {
    return Error(400, "unsupported_grant_type", "only client_credentials is supported");
  }

  const auto issued = signer.Issue(now);
  if (!issued) return Error(500, "server_error", "no token could be made");
  // The token is made only of hex digits, so it goes into the JSON without escaping. expires_in is
  // the signer's lifetime in seconds, for example 2592000 for 30 days.
  return {200, "{\"access_token\":\"" + issued->token +
                   "\",\"token_type\":\"bearer\",\"expires_in\":" +
                   std::to_string(issued->lifetime.count()) + "}"};
}

}  // namespace lirato::service
