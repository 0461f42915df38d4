#pragma once
// The bearer token that guards the service: read from a file only (a command
// line is visible to every user of the machine), never logged, and compared
// in time that does not depend on how much of a guess is right.

#include <string>
#include <string_view>

namespace segra::serve {

// The file's text less surrounding blanks and line ends. False with why for a
// file that cannot be read or holds no token; `warning` is set when others
// than its owner may read the file.
bool ReadTokenFile(const std::string& path, std::string& token, std::string& why, std::string& warning);

// a == b in time that depends on the length of `secret` alone.
bool SameSecret(std::string_view given, std::string_view secret);

// The request's Authorization header names the token: "Bearer <token>".
bool BearerMatches(std::string_view authorization, std::string_view token);

}  // namespace segra::serve
