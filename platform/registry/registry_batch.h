#pragma once
// Settings written while a batch lives reach their files once, when the last batch
// ends, rather than one whole rewrite of the file for each value: the few hundred
// values saved as the program ends cost one write instead of seconds of them.
// Reads inside the batch see the values written.

class RegistryWriteBatch {
 public:
  RegistryWriteBatch();
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
};
