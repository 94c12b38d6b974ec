#pragma once
// Internal: the encodings the web layer and its service stand-in share: MD5 and SHA-256 in lower-case
// hex, standard padded Base64, application/x-www-form-urlencoded bodies, random bytes and a
// constant-time comparison.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/WebClient.h"

namespace platform::web::detail {

std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);

// Standard alphabet with "=" padding; "" for "".
std::string Base64Encode(std::string_view bytes);
// None unless the text is canonical padded standard Base64 (length a multiple of 4, padding at the
// end only).
std::optional<std::string> Base64Decode(std::string_view text);

// "name=value&..." in the given order; unreserved characters (A-Z a-z 0-9 - . _ ~) stay, every other
// byte becomes %XX.
std::string FormEncode(const std::vector<FormField>& fields);
// The fields of a form body, in order ("+" is a space, %XX a byte). None for a malformed escape.
std::optional<std::vector<FormField>> FormDecode(std::string_view body);

// From the OpenSSL generator; throws std::runtime_error when it fails.
std::string RandomBytes(size_t n);
// Compares in time that depends on the lengths only.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace platform::web::detail
