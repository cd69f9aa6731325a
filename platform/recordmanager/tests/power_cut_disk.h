#pragma once
// A disk that can lose its power: an SQLite file layer over SQLite's own (the
// unix one) that passes every call through, so work goes on as usual, and records
// each write, truncation, sync and deletion of the files opened through it. Later
// it writes those files out as the disk would have held them had the power gone
// at any point of the record.
//
// What a cut leaves of a file: everything up to its last sync before the cut;
// of each write or truncation since, at random, nothing, all of it, or some of
// its 512-byte sectors, the survivors landing in any order (a later write to a
// place may be lost while an earlier one to it stays). A deletion or the
// creation of a file counts as done at once. The shared-memory index (-shm) is
// not a file of the record here: it is memory the processes share, and the first
// open after a cut builds it again from the log.

#include <cstddef>
#include <cstdint>
#include <string>

namespace rmtest {

// The name the layer is registered under (SetRecordManagerFileLayer takes it).
inline constexpr const char* kPowerCutLayer = "crv-power-cut";

class PowerCutDisk {
 public:
  // Registers the layer (once) and starts a new record: files must be opened
  // through it after this, so that it knows what each held when first opened.
  static PowerCutDisk& Start();
  // Ends the record; files stay usable through the layer.
  void Stop();
  // How many operations the record holds: a cut at this point comes after all.
  size_t Now() const;
  // Writes into `folder` (by their names without directory) the files as they
  // would be after a cut once the record's first `cut` operations had been
  // issued; `seed` makes the random choices.
  void WriteCut(size_t cut, uint32_t seed, const std::string& folder) const;
};

}  // namespace rmtest
