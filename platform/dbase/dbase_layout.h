#pragma once
// The byte layout of a dBASE III table, shared by the reader here and the writer of
// the exchange library, so that both take the header and the field descriptors
// from the same places. All numbers are little-endian.
//
//   0   version             1   0x03, or 0x83 when a .DBT memo file goes with it
//   1   date of last update 3   year - 1900, month, day
//   4   record count        4
//   8   header length       2   32 per field + 33 for a file of our own
//   10  record length       2   1 (the deletion mark) + the field widths
//   12  reserved            20
//   32  field descriptors   32 each, ended by 0x0D
//   ... zero bytes up to the header length, then the records, then 0x1A

#include <cstddef>
#include <cstdint>

namespace dbase {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr char kDescriptorEnd = 0x0D;
inline constexpr char kEndMark = 0x1A;
inline constexpr char kDeletedMark = '*';

inline constexpr unsigned char kVersionDbase3 = 0x03;
inline constexpr unsigned char kVersionDbase3Memo = 0x83;

// Places in the file header.
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kUpdateDateAt = 1;
inline constexpr std::size_t kRecordCountAt = 4;
inline constexpr std::size_t kHeaderLengthAt = 8;
inline constexpr std::size_t kRecordLengthAt = 10;
inline constexpr std::size_t kHeaderReservedAt = 12;
inline constexpr std::size_t kHeaderReservedSize = 20;

// Places in a field descriptor.
inline constexpr std::size_t kNameAt = 0;
inline constexpr std::size_t kNameSize = 11;  // zero-filled; at most 10 characters of name
inline constexpr std::size_t kTypeAt = 11;
inline constexpr std::size_t kDataAddressAt = 12;
inline constexpr std::size_t kWidthAt = 16;
inline constexpr std::size_t kDecimalsAt = 17;
inline constexpr std::size_t kDescriptorReservedAt = 18;
inline constexpr std::size_t kDescriptorReservedSize = 14;
// The byte of the reserved part that the format calls the work-area id.
inline constexpr std::size_t kWorkAreaAt = 20;

static_assert(kHeaderReservedAt + kHeaderReservedSize == kHeaderSize);
static_assert(kDescriptorReservedAt + kDescriptorReservedSize == kDescriptorSize);

// The memo file of a dBASE III table: 512-byte blocks, the first of which holds the
// number of the next free block.
inline constexpr std::size_t kDbtBlockSize = 512;

}  // namespace dbase
