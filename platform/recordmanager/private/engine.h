#pragma once
// The record-manager engine: position blocks, their cursors and locks, and every
// operation of the call entry, over the data files of data_file.h (of either kind).

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/recordmanager/private/data_file.h"
#include "platform/recordmanager/private/extended_filter.h"
#include "platform/recordmanager/record_manager.h"

namespace rm {

// What one position block stands for. The caller's 128 bytes hold only a handle
// (magic, engine instance, cursor id); everything else lives here.
struct Cursor {
  uint32_t id = 0;
  DataFile* file = nullptr;
  std::unique_ptr<FileLocks> locks;  // this open's own
  bool readOnly = false;
  bool exclusive = false;
  bool accelerated = false;  // a bulk writer's open (kOpenAccelerated)
  bool ownerVerified = false;

  // Position. pathKey is the key whose order get next and previous follow (-1:
  // physical order, after steps); pos and pathEnc say where on it the cursor
  // stands, and stay after a delete so that next and previous still work.
  int pathKey = -1;
  bool hasPosition = false;
  bool current = false;  // a current record exists (not deleted since)
  bool pathNull = false; // the current record is not in the path key's index
  bool pathLost = false; // the path key was dropped
  uint32_t pos = 0;
  std::string pathEnc;
  int64_t chg = 0;       // the current record's change count when this block read it
  uint32_t chunkCursor = 0;

  // Read-ahead: rows that follow the current one on its path, valid while the
  // file's change stamp has not moved. A get next serves from here instead of
  // seeking again; batches grow while the walk goes on.
  std::vector<RecordRow> ahead;
  size_t aheadNext = 0;
  uint64_t aheadStamp = 0;
  int aheadPath = -1;
  int aheadDirection = 0;
  int batch = 4;

  // Locks held through this position block.
  std::set<uint32_t> multipleLocks;
  bool hasSingleLock = false;
  uint32_t singleLock = 0;
};

struct CallArgs {
  int operation;  // without biases
  int lockBias;   // 0, 100, 200, 300 or 400
  bool keyOnly;
  void* positionBlock;
  uint8_t* data;
  uint32_t* dataLength;
  uint8_t* keyBuffer;
  int keyLength;
  int keyNumber;
};

class Engine : public RecordManager {
 public:
  Engine();
  ~Engine() override;
  int Call(int operation, void* positionBlock, void* data, uint32_t* dataLength, void* keyBuffer,
           int keyLength, int keyNumber) override;
  // Whether the data file exists, on disk or in its server folder.
  bool FileExists(const std::string& path);
  // RecordManagerReplaceOnServer.
  int ReplaceOnServer(const std::vector<RecordManagerCopy>& copies);

 private:
  int Dispatch(CallArgs& a);
  Cursor* Find(const void* positionBlock);
  void CloseCursor(Cursor* cursor, void* positionBlock);

  int Open(CallArgs& a);
  int Close(CallArgs& a);
  int Create(CallArgs& a);
  int Stat(CallArgs& a, Cursor& c);
  int Version(CallArgs& a);
  int Stop();
  int BeginGroup();
  int EndGroup(bool commit);

  int Insert(CallArgs& a, Cursor& c);
  int Update(CallArgs& a, Cursor& c);
  int Delete(CallArgs& a, Cursor& c);

  int GetByKey(CallArgs& a, Cursor& c);
  int GetNextOrPrevious(CallArgs& a, Cursor& c, int direction);
  int Step(CallArgs& a, Cursor& c);
  int GetPosition(CallArgs& a, Cursor& c);
  int GetDirect(CallArgs& a, Cursor& c);
  int Unlock(CallArgs& a, Cursor& c);

  int SetOwner(CallArgs& a, Cursor& c);
  int ClearOwner(CallArgs& a, Cursor& c);
  int CreateIndex(CallArgs& a, Cursor& c);
  int DropIndex(CallArgs& a, Cursor& c);

  int ExtendedGet(CallArgs& a, Cursor& c);
  int UpdateChunk(CallArgs& a, Cursor& c);
  int GetChunk(CallArgs& a, Cursor& c);

  // Helpers.
  int EstablishPath(Cursor& c, const KeyDef* key);
  int LockRecord(CallArgs& a, Cursor& c, uint32_t pos);
  void DropRecordLocks(Cursor& c, uint32_t pos);
  int Deliver(CallArgs& a, Cursor& c, const RecordRow& row, const KeyDef* key);
  void PlaceOn(Cursor& c, const RecordRow& row, int path);
  static int KeyBufferFits(const CallArgs& a, const KeyDef* key);
  int WriteKeyBuffer(CallArgs& a, const KeyDef* key, const uint8_t* record);
  int ExclusiveForOwnerChange(Cursor& c);
  void EndExclusiveForOwnerChange(Cursor& c);
  bool AheadUsable(const Cursor& c, int path, int direction) const;
  int FillAhead(Cursor& c, Seek seek, const KeyDef* key, const std::string& enc, int direction,
                int firstBatch);
  int TakeRow(CallArgs& a, Cursor& c, RecordRow& row, const KeyDef* key, int goneStatus,
              bool* moved);
  int CallerRecord(const CallArgs& a, const Cursor& c, std::string* record);
  // A change of the current record needs one, write access, and no other
  // holder's lock on it.
  int MayChangeCurrent(const Cursor& c);
  int ReadRecord(const Cursor& c, const RecordRow& row, std::string* bytes);

  std::mutex mutex_;
  std::unordered_map<uint32_t, std::unique_ptr<Cursor>> cursors_;
  // The open group of writes (begin group to end or abort) and the files it has
  // touched, each held open until the group ends.
  bool inGroup_ = false;
  std::vector<DataFile*> groupFiles_;
  uint32_t nextId_ = 1;
  uint32_t instance_ = 0;
  std::string scratch_;
  std::string raw_;
  std::string keyEnc_;
};

}  // namespace rm
