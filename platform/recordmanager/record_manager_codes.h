#pragma once
// Operation codes, biases, open modes, key flags and statuses of the record
// manager's one call entry (RecordManagerCall).

namespace rm {

// Operations. A get may carry +50 (key only: the key buffer is filled, the data
// buffer is left alone) and +400 (take a multiple-record lock without waiting).
inline constexpr int kOpen = 0;
inline constexpr int kClose = 1;
inline constexpr int kInsert = 2;
inline constexpr int kUpdate = 3;
inline constexpr int kDelete = 4;
inline constexpr int kGetEqual = 5;
inline constexpr int kGetNext = 6;
inline constexpr int kGetPrevious = 7;
inline constexpr int kGetGreater = 8;
inline constexpr int kGetGreaterOrEqual = 9;
inline constexpr int kGetLess = 10;
inline constexpr int kGetLessOrEqual = 11;
inline constexpr int kGetFirst = 12;
inline constexpr int kGetLast = 13;
inline constexpr int kCreate = 14;
inline constexpr int kStat = 15;
// Stat's key number for a caller that reads only the definition: the record
// count is left 0 (a server folder counts a file's records to give it).
inline constexpr int kStatWithoutCount = 1;
// A group of writes from one caller's action: every write between begin and end
// reaches each file it touches as one commit, and abort undoes them all.
inline constexpr int kBeginGroup = 19;
inline constexpr int kEndGroup = 20;
inline constexpr int kAbortGroup = 21;
inline constexpr int kGetPosition = 22;
inline constexpr int kGetDirect = 23;
inline constexpr int kStepNext = 24;
inline constexpr int kStop = 25;
inline constexpr int kVersion = 26;
inline constexpr int kUnlock = 27;
inline constexpr int kSetOwner = 29;
inline constexpr int kClearOwner = 30;
inline constexpr int kCreateIndex = 31;
inline constexpr int kDropIndex = 32;
inline constexpr int kStepFirst = 33;
inline constexpr int kExtendedGetNext = 36;
inline constexpr int kExtendedGetPrevious = 37;
inline constexpr int kExtendedStepNext = 38;
inline constexpr int kExtendedStepPrevious = 39;
inline constexpr int kUpdateChunk = 53;

inline constexpr int kKeyOnlyBias = 50;
inline constexpr int kMultipleLockNoWaitBias = 400;

// Open also comes as 50, 200 and 300 (the caller's share mode); all open the file
// the same way here.
inline constexpr int kOpenShare1 = 50;
inline constexpr int kOpenShare2 = 200;
inline constexpr int kOpenShare4 = 300;

// Open modes, passed as the key number of open.
inline constexpr int kOpenNormal = 0;
// A bulk writer's open (a restore, a conversion, a copy): while it is open the
// file's commits do not wait for the disk, and its close makes all of them durable.
inline constexpr int kOpenAccelerated = -1;
inline constexpr int kOpenReadOnly = -2;
inline constexpr int kOpenExclusive = -4;

// Key numbers with a meaning of their own.
inline constexpr int kCreateNoOverwrite = -1;  // create: 59 when the file exists
inline constexpr int kCreateOverwrite = 0;
inline constexpr int kUnlockOne = -1;   // unlock: the record whose position is in data
inline constexpr int kUnlockAll = -2;   // unlock: every lock of this position block
inline constexpr int kGetChunk = -2;    // get direct: read a chunk
inline constexpr int kIndexNextFree = 0;     // create index: next free key number
inline constexpr int kIndexAsNumber = 128;   // create/drop index: 128 + k names key k

// Owner access modes (key number of set owner).
inline constexpr int kOwnerNameForAnyAccess = 0;
inline constexpr int kOwnerReadOnlyWithoutName = 1;
inline constexpr int kOwnerNameForAnyAccessEncrypted = 2;
inline constexpr int kOwnerReadOnlyWithoutNameEncrypted = 3;

// Key segment flags.
inline constexpr int kKeyDuplicates = 1;
inline constexpr int kKeyModifiable = 2;
inline constexpr int kKeyBinary = 4;
inline constexpr int kKeyNullAll = 8;    // left out when every segment holds its null value
inline constexpr int kKeySegmented = 16; // another segment of the same key follows
inline constexpr int kKeyAlternate = 32; // compared through the alternate collating sequence
inline constexpr int kKeyDescending = 64;
inline constexpr int kKeySupplemental = 128;
inline constexpr int kKeyExtendedType = 256;
inline constexpr int kKeyNullAny = 512;  // left out when any segment holds its null value

// Extended key types.
inline constexpr int kTypeString = 0;
inline constexpr int kTypeInteger = 1;
inline constexpr int kTypeFloat = 2;
inline constexpr int kTypeDate = 3;
inline constexpr int kTypeTime = 4;
inline constexpr int kTypeZString = 11;
inline constexpr int kTypeUnsignedBinary = 14;
inline constexpr int kTypeAutoIncrement = 15;

// File flags (kept and reported; records are stored exactly as given).
inline constexpr int kFileVariableLength = 1;
inline constexpr int kFileBlankTruncation = 2;
inline constexpr int kFileCompression = 8;
inline constexpr int kFileVariableTailAllocation = 2048;

// Extended-get comparison codes.
inline constexpr int kCompareEqual = 1;
inline constexpr int kCompareGreater = 2;
inline constexpr int kCompareLess = 3;
inline constexpr int kCompareNotEqual = 4;
inline constexpr int kCompareGreaterOrEqual = 5;
inline constexpr int kCompareLessOrEqual = 6;
inline constexpr int kCompareAlternate = 32;
inline constexpr int kCompareWithField = 64;
inline constexpr int kConnectorLast = 0;
inline constexpr int kConnectorAnd = 1;
inline constexpr int kConnectorOr = 2;

// Chunk subfunctions (first long of an update-chunk descriptor, second long of a
// get-chunk descriptor).
inline constexpr unsigned kChunkDirect = 0x80000000u;       // at the offset given
inline constexpr unsigned kChunkAppend = 0xA0000000u;       // at the end of the record
inline constexpr unsigned kChunkNextInRecord = 0xC0000000u; // at the intra-record cursor
inline constexpr unsigned kChunkTruncate = 0xC0000004u;     // cut the record at the cursor

// Statuses.
inline constexpr int kOk = 0;
inline constexpr int kStatusInvalidOperation = 1;
inline constexpr int kStatusIoError = 2;
inline constexpr int kStatusNotOpen = 3;
inline constexpr int kStatusKeyNotFound = 4;
inline constexpr int kStatusDuplicateKey = 5;
inline constexpr int kStatusInvalidKeyNumber = 6;
inline constexpr int kStatusDifferentKeyNumber = 7;
inline constexpr int kStatusInvalidPositioning = 8;
inline constexpr int kStatusEndOfFile = 9;
inline constexpr int kStatusKeyNotModifiable = 10;
inline constexpr int kStatusInvalidFileName = 11;
inline constexpr int kStatusFileNotFound = 12;
inline constexpr int kStatusDiskFull = 18;
inline constexpr int kStatusNotStarted = 20;
inline constexpr int kStatusKeyBufferTooShort = 21;
inline constexpr int kStatusDataBufferTooShort = 22;
inline constexpr int kStatusInvalidRecordLength = 24;
inline constexpr int kStatusCannotCreate = 25;
inline constexpr int kStatusInvalidKeyCount = 26;
inline constexpr int kStatusInvalidKeyPosition = 27;
inline constexpr int kStatusInvalidKeyLength = 29;
inline constexpr int kStatusNotRecordManagerFile = 30;
inline constexpr int kStatusInvalidRecordAddress = 43;
inline constexpr int kStatusKeyPathInvalid = 44;
inline constexpr int kStatusInconsistentKeyFlags = 45;
inline constexpr int kStatusAccessDenied = 46;
inline constexpr int kStatusInvalidAlternateSequence = 48;
inline constexpr int kStatusKeyTypeError = 49;
inline constexpr int kStatusOwnerAlreadySet = 50;
inline constexpr int kStatusInvalidOwner = 51;
inline constexpr int kStatusVariablePartDamaged = 54;
inline constexpr int kStatusAutoIncrementError = 55;
inline constexpr int kStatusIndexIncomplete = 56;
inline constexpr int kStatusFileExists = 59;
inline constexpr int kStatusGroupActive = 37;   // begin while a group is open
inline constexpr int kStatusNoGroup = 39;       // end or abort without a begin
inline constexpr int kStatusRejectCountReached = 60;
inline constexpr int kStatusInvalidDescriptor = 62;
inline constexpr int kStatusFilterLimitReached = 64;
inline constexpr int kStatusIncorrectFieldOffset = 65;
inline constexpr int kStatusConflict = 80;
inline constexpr int kStatusLockError = 81;
inline constexpr int kStatusPositionLost = 82;
inline constexpr int kStatusRecordLocked = 84;
inline constexpr int kStatusFileLocked = 85;
inline constexpr int kStatusIncompatibleMode = 88;
inline constexpr int kStatusPermissionDenied = 94;
inline constexpr int kStatusInvalidChunkOffset = 103;
inline constexpr int kStatusNotPresent = 1002;

}  // namespace rm
