/*
 * Reads a one-word secret from a file and tests Authorization headers against it. ReadTokenFile
 * trims and vets the text before handing it out; BearerMatches strips the scheme and surrounding
 * spaces from a header and leaves the comparison to SameSecret. The functions keep no state, so
 * the caller holds the token between calls.
 */
#include "token.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace segra::serve {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReadTokenFile(const std::string& path, std::string& token, std::string& why, std::string& warning) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    why = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    why = path + ": not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Fails when the file could not be opened. An empty file marks `text` as failed rather than
  // `in`, so it passes here and is refused below as holding no token.
  if (!in) {
    why = path + ": cannot be read";
    return false;
  }
  std::string t = text.str();
  size_t begin = 0, end = t.size();
  while (begin < end && Blank(t[begin])) ++begin;
  while (end > begin && Blank(t[end - 1])) --end;
  t = t.substr(begin, end - begin);
  // Runs after the trim, so a final newline is accepted while "ab cd" is refused for its inner
  // space (0x20).
  for (char c : t) {
    // Only what an Authorization header can carry on one line.
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) {
      why = path + ": the token must be one word of printable ASCII";
      return false;
    }
  }
  if (t.empty()) {
    why = path + ": holds no token";
    return false;
  }
  // Mode 0640 sets the warning but still yields the token; 0600 leaves `warning` as the caller
  // passed it.
  if (info.st_mode & (S_IRWXG | S_IRWXO)) warning = path + ": other users may read it (chmod 600 " + path + ")";
  token = std::move(t);
  return true;
}

bool SameSecret(std::string_view given, std::string_view secret) {
  // Every byte of the secret is looked at whatever the guess, so the time
  // tells an attacker nothing of how much was right.
  unsigned char diff = given.size() == secret.size() ? 0 : 1;
  // A longer guess is read only up to the secret's size; the nonzero start of diff already refuses
  // it. An empty secret equals an empty guess, so callers must pass a nonempty one.
  for (size_t i = 0; i < secret.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(secret[i]));
  }
  return diff == 0;
}

bool BearerMatches(std::string_view authorization, std::string_view token) {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() < kScheme.size()) return false;
  // The scheme's name is not secret and is matched without case.
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != std::tolower(static_cast<unsigned char>(kScheme[i])))
      return false;
  std::string_view given = authorization.substr(kScheme.size());
  while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
  while (!given.empty() && given.back() == ' ') given.remove_suffix(1);
  return SameSecret(given, token);
}

}  // namespace segra::serve
