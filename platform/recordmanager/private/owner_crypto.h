#pragma once
// Owner names and record encryption. A file never holds its owner name: it holds a
// random salt and a verifier. From the name and the salt a slow password hash
// (crypto_pwhash, Argon2id) derives 64 bytes; the first 32 are the key that
// encrypts the record bytes of an encrypting owner mode, the BLAKE2b hash of the
// other 32 is the verifier. The derivation is slow on purpose, so a process keeps
// what it derived (keyed by the salt and a keyed digest of the name, never the
// name) for the files it opens again.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rm {

inline constexpr size_t kOwnerSaltSize = 16;
inline constexpr size_t kOwnerKeySize = 32;
inline constexpr size_t kVerifierSize = 32;
// Stored record bytes of an encrypting file: 24-byte nonce, ciphertext, 16-byte tag.
inline constexpr size_t kSealOverhead = 24 + 16;

using OwnerSalt = std::array<uint8_t, kOwnerSaltSize>;
using OwnerKey = std::array<uint8_t, kOwnerKeySize>;
using OwnerVerifier = std::array<uint8_t, kVerifierSize>;

// False when libsodium could not start or memory ran out.
bool InitOwnerCrypto();

OwnerSalt NewOwnerSalt();

// Derives the key and verifier of `name` for a file's salt; false when the
// derivation fails (memory).
bool DeriveOwnerSecrets(std::string_view name, const OwnerSalt& salt, OwnerKey* key,
                        OwnerVerifier* verifier);

bool VerifiersEqual(const OwnerVerifier& a, const OwnerVerifier& b);

// The record at `position` is bound into the seal, so stored bytes moved to another
// record fail to open.
void SealRecord(const OwnerKey& key, uint32_t position, const uint8_t* plain, size_t length,
                std::string* stored);
bool OpenRecord(const OwnerKey& key, uint32_t position, const uint8_t* stored, size_t length,
                std::string* plain);

}  // namespace rm
