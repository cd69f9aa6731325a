/*
 * Derives a file's key and verifier from an owner name and salt, and seals and opens record bytes
 * with that key through libsodium. InitOwnerCrypto makes the digest key and the cache that
 * DeriveOwnerSecrets uses, which is why the latter calls it first. The cache is shared by the
 * whole process under one mutex.
 */
#include "platform/recordmanager/private/owner_crypto.h"

#include <sodium.h>

#include <cstring>
#include <map>
#include <mutex>

namespace rm {

namespace {

struct CachedSecrets {
  std::array<uint8_t, crypto_generichash_BYTES> nameDigest;
  OwnerKey key;
  OwnerVerifier verifier;
};

// Process secret that keys the name digests of the cache.
std::array<uint8_t, crypto_generichash_KEYBYTES> digestKey;
std::mutex cacheMutex;
std::map<OwnerSalt, CachedSecrets>* cache = nullptr;
constexpr size_t kCacheLimit = 64;

std::array<uint8_t, crypto_generichash_BYTES> NameDigest(std::string_view name) {
  std::array<uint8_t, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                     digestKey.data(), digestKey.size());
  return digest;
}

}  // namespace

bool InitOwnerCrypto() {
  // Runs once even with several threads calling, and a failure is remembered for the life of the
  // process. sodium_init answers 1 when already started, so only a negative value is a failure.
  static const bool ready = [] {
    if (sodium_init() < 0) return false;
    randombytes_buf(digestKey.data(), digestKey.size());
    cache = new std::map<OwnerSalt, CachedSecrets>();
    return true;
  }();
  return ready;
}

OwnerSalt NewOwnerSalt() {
  OwnerSalt salt{};
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

bool DeriveOwnerSecrets(std::string_view name, const OwnerSalt& salt, OwnerKey* key,
                        OwnerVerifier* verifier) {
  if (!InitOwnerCrypto()) return false;
  static_assert(kOwnerSaltSize == crypto_pwhash_SALTBYTES);
  const auto digest = NameDigest(name);
  {
    std::lock_guard<std::mutex> guard(cacheMutex);
    auto found = cache->find(salt);
    // An entry made with another name for this salt is passed over and later replaced. A wrong
    // name is not refused here: it yields a different verifier, which the caller has to compare.
    if (found != cache->end() && sodium_memcmp(found->second.nameDigest.data(), digest.data(),
                                               digest.size()) == 0) {
      *key = found->second.key;
      *verifier = found->second.verifier;
      return true;
    }
  }
  unsigned char derived[64];
  // Runs outside the mutex, so that a slow derivation does not hold up other threads. Changing the
  // limits or the algorithm would change the key and verifier of existing files.
  if (crypto_pwhash(derived, sizeof derived, name.data(), name.size(), salt.data(),
                    crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return false;
  }
  std::memcpy(key->data(), derived, kOwnerKeySize);
  crypto_generichash(verifier->data(), verifier->size(), derived + 32, 32, nullptr, 0);
  sodium_memzero(derived, sizeof derived);

  std::lock_guard<std::mutex> guard(cacheMutex);
  // Drops the entry with the smallest salt, not the oldest, and wipes it first because erase does
  // not clear memory.
  if (cache->size() >= kCacheLimit) {
    sodium_memzero(&cache->begin()->second, sizeof(CachedSecrets));
    cache->erase(cache->begin());
  }
  (*cache)[salt] = CachedSecrets{digest, *key, *verifier};
  return true;
}

bool VerifiersEqual(const OwnerVerifier& a, const OwnerVerifier& b) {
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void SealRecord(const OwnerKey& key, uint32_t position, const uint8_t* plain, size_t length,
                std::string* stored) {
  InitOwnerCrypto();
  // `plain` must not point into `stored`, which is resized before `plain` is read. A record of 100
  // bytes becomes 140: nonce, ciphertext, tag.
  stored->resize(length + kSealOverhead);
  auto* out = reinterpret_cast<unsigned char*>(stored->data());
  // A fresh nonce for each seal: one used twice under the same key would break the cipher's
  // secrecy.
  randombytes_buf(out, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  unsigned char ad[4];
  std::memcpy(ad, &position, 4);
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &sealed, plain, length, ad, sizeof ad,
      nullptr, out, key.data());
}

bool OpenRecord(const OwnerKey& key, uint32_t position, const uint8_t* stored, size_t length,
                std::string* plain) {
  constexpr size_t nonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
  // Keeps the subtraction below from wrapping around.
  if (length < kSealOverhead) return false;
  plain->resize(length - kSealOverhead);
  unsigned char ad[4];
  std::memcpy(ad, &position, 4);
  unsigned long long opened = 0;
  // Fails when the key, the position or a stored byte differs from the sealing; `plain` has been
  // resized by then and holds no usable record.
  return crypto_aead_xchacha20poly1305_ietf_decrypt(
             reinterpret_cast<unsigned char*>(plain->data()), &opened, nullptr, stored + nonce,
             length - nonce, ad, sizeof ad, stored, key.data()) == 0;
}

}  // namespace rm
