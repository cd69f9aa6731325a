#pragma once
// A second salted hash of a user's password, of the text exactly as typed, for
// the one check that must tell letter case apart (the master password dialog).
// It lives in 128 bytes of the user record's reserved area, directly before the
// folded hash, and is written whenever the folded one is.

#include <cstddef>

#include "data/user_file_record.h"

inline constexpr size_t kUserExactPasswordHashOffset = 2334;
inline constexpr size_t kUserExactPasswordHashSize = 128;
static_assert(kUserExactPasswordHashOffset >= offsetof(UserRecord, reserved) &&
                  kUserExactPasswordHashOffset + kUserExactPasswordHashSize <=
                      offsetof(UserRecord, reserved) + sizeof(UserRecord::reserved),
              "the exact hash must stay inside the reserved bytes");
static_assert(kUserExactPasswordHashOffset + kUserExactPasswordHashSize == kUserPasswordHashOffset);

// Stores the hash of the password as typed; 0, or -1 when hashing failed (the
// record is left as it was).
int SetUserExactPassword(void* userRecord, const char* password);
// Clears the exact hash (a record copied without its password).
void ClearUserExactPassword(void* userRecord);
// Whether the typed text is the user's password byte for byte. A record of an older
// folder that keeps its password in the clear is compared in constant time; a
// record with only the folded hash (written before the exact one was kept) is
// checked against that.
bool UserPasswordMatchesExactly(const void* userRecord, const char* typed);
