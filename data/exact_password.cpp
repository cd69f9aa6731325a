/*
 * Keeps a libsodium password hash at a fixed place in the user record and checks typed text
 * against it. Setting writes the hash string padded with zeros and clearing zeroes the field, so a
 * first byte of zero means that no exact hash is held. The check uses the first form the record
 * has: exact hash, folded hash, then clear text.
 */
#include "data/exact_password.h"

#include <sodium.h>

#include <cstring>

namespace {

char* ExactHash(void* record) {
  return static_cast<char*>(record) + kUserExactPasswordHashOffset;
}
const char* ExactHash(const void* record) {
  return static_cast<const char*>(record) + kUserExactPasswordHashOffset;
}

}  // namespace

int SetUserExactPassword(void* userRecord, const char* password) {
  if (sodium_init() < 0) return -1;
  const char* text = password ? password : "";
  char hash[crypto_pwhash_STRBYTES];
  static_assert(crypto_pwhash_STRBYTES <= kUserExactPasswordHashSize);
  if (crypto_pwhash_str(hash, text, std::strlen(text), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return -1;
  char* field = ExactHash(userRecord);
  // Zeroed first, so that the shorter hash string ends in zeros and no tail of an earlier one
  // stays behind.
  std::memset(field, 0, kUserExactPasswordHashSize);
  std::memcpy(field, hash, std::strlen(hash));
  return 0;
}

void ClearUserExactPassword(void* userRecord) {
  std::memset(ExactHash(userRecord), 0, kUserExactPasswordHashSize);
}

bool UserPasswordMatchesExactly(const void* userRecord, const char* typed) {
  const auto* user = static_cast<const UserRecord*>(userRecord);
  const char* text = typed ? typed : "";
  const char* exact = ExactHash(userRecord);
  if (exact[0]) {
    if (sodium_init() < 0) return false;
    // The extra byte ends the string even if all 128 stored bytes are in use.
    char hash[kUserExactPasswordHashSize + 1] = {};
    std::memcpy(hash, exact, kUserExactPasswordHashSize);
    return crypto_pwhash_str_verify(hash, text, std::strlen(text)) == 0;
  }
  if (user->passwordHash[0]) return UserPasswordMatches(userRecord, typed);
  // An older folder's password in the clear: the same length and the same bytes.
  char stored[kUserPasswordSize + 1] = {};
  std::memcpy(stored, user->password, kUserPasswordSize);
  char given[kUserPasswordSize + 1] = {};
  size_t length = std::strlen(text);
  bool match = length == std::strlen(stored) && length <= kUserPasswordSize;
  if (match) {
    std::memcpy(given, text, length);
    // Compares the whole zero-padded buffers, not just the typed length.
    match = sodium_memcmp(stored, given, sizeof stored) == 0;
  }
  sodium_memzero(stored, sizeof stored);
  sodium_memzero(given, sizeof given);
  return match;
}
