#include "framework/entry_row_head.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include "core/collation.h"

namespace {

constexpr std::uint8_t kNoId = 0;
constexpr std::uint8_t kGeneratedId = 1;
constexpr std::uint8_t kOtherId = 2;
constexpr int kGeneratedLength = 22;
constexpr int kGeneratedDigits = 21;
// The 21 digits split into 10 and 11, each of which fits 64 bits.
constexpr std::uint64_t kLowDigitsBase = 100000000000ull;  // 10^11
// 2^64 = kTwo64Quotient * 10^11 + kTwo64Remainder.
constexpr std::uint64_t kTwo64Quotient = 184467440ull;
constexpr std::uint64_t kTwo64Remainder = 73709551616ull;
static_assert(sizeof(const char*) <= 8, "a table id's address fills bytes 1-8");

// Every distinct id text a row has held that is not a generated one. A row keeps
// the text's address and may be copied byte for byte, so nothing here is ever
// freed. Such ids are few (imported entries, Default Entries); rows are built on
// more than one thread, hence the lock.
const char* KeptIdText(const char* id, std::size_t length)
{
    static std::mutex* const lock = new std::mutex;
    static std::unordered_set<std::string>* const texts = new std::unordered_set<std::string>;
    std::lock_guard<std::mutex> held(*lock);
    return texts->emplace(id, length).first->c_str();
}

bool IsGenerated(const char* id, std::size_t length)
{
    if (length != kGeneratedLength) return false;
    for (int i = 0; i < kGeneratedDigits; ++i)
        if (id[i] < '0' || id[i] > '9') return false;
    return true;
}

// Bytes 1-10 of a generated id's head.
void PackGenerated(const char* id, std::uint8_t* out)
{
    std::uint64_t high = 0, low = 0;
    for (int i = 0; i < 10; ++i) high = high * 10 + static_cast<unsigned>(id[i] - '0');
    for (int i = 10; i < kGeneratedDigits; ++i) low = low * 10 + static_cast<unsigned>(id[i] - '0');
    const unsigned __int128 value = static_cast<unsigned __int128>(high) * kLowDigitsBase + low;
    out[0] = static_cast<std::uint8_t>(value >> 64);
    for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (56 - 8 * i));
    out[9] = static_cast<std::uint8_t>(id[kGeneratedDigits]);
}

// Writes `count` decimal digits of value, leading zeros included.
void WriteDigits(std::uint64_t value, int count, char* out)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void UnpackGenerated(const std::uint8_t* in, char* out)
{
    std::uint64_t low = 0;
    for (int i = 1; i <= 8; ++i) low = (low << 8) | in[i];
    const std::uint64_t top = in[0];
    // value = top * 2^64 + low, divided by 10^11 in 64-bit steps.
    const std::uint64_t rest = top * kTwo64Remainder + low % kLowDigitsBase;
    const std::uint64_t high = top * kTwo64Quotient + low / kLowDigitsBase + rest / kLowDigitsBase;
    WriteDigits(high, 10, out);
    WriteDigits(rest % kLowDigitsBase, 11, out + 10);
    out[kGeneratedDigits] = static_cast<char>(in[9]);
}

const char* OtherIdText(const std::uint8_t* head)
{
    const char* text;
    std::memcpy(&text, head + 1, sizeof text);
    return text;
}

// Whether the table orders the ten digits as their codes do, each above the one
// before: then the packed digits of two generated ids order as their texts. A
// table from a resource module need not.
bool DigitsInOrder(const std::uint8_t* table)
{
    for (int c = '0'; c < '9'; ++c)
        if (static_cast<std::int8_t>(table[c]) >= static_cast<std::int8_t>(table[c + 1])) return false;
    return true;
}

int Sign(int difference) { return (difference > 0) - (difference < 0); }

// The two heads' order when both hold generated ids and the table keeps the
// digits in order: the packed digits, then the closing characters as
// CollateCompare weighs them.
int CompareGenerated(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* table)
{
    const int digits = std::memcmp(a + 1, b + 1, 9);
    if (digits != 0) return Sign(digits);
    if (a[10] == b[10]) return 0;
    return Sign(static_cast<std::int8_t>(table[a[10]]) - static_cast<std::int8_t>(table[b[10]]));
}

}  // namespace

RowIdText RowEntryId(const void* data)
{
    RowIdText id{};
    const auto* head = static_cast<const std::uint8_t*>(data);
    if (head[0] == kGeneratedId) {
        UnpackGenerated(head + 1, id.text);
    } else if (head[0] == kOtherId) {
        const char* text = OtherIdText(head);
        std::memcpy(id.text, text, strnlen(text, kRowIdMaxLength));
    } else if (head[0] != kNoId) {
        const char* text = static_cast<const char*>(data);
        std::memcpy(id.text, text, strnlen(text, kRowIdMaxLength));
    }
    return id;
}

void SetRowEntryId(void* data, const char* id)
{
    auto* head = static_cast<std::uint8_t*>(data);
    std::memset(head, 0, kRowIdSize);
    const std::size_t length = strnlen(id, kRowIdMaxLength);
    if (length == 0) return;
    if (IsGenerated(id, length)) {
        head[0] = kGeneratedId;
        PackGenerated(id, head + 1);
        return;
    }
    head[0] = kOtherId;
    const char* kept = KeptIdText(id, length);
    std::memcpy(head + 1, &kept, sizeof kept);
}

int CompareRowEntryIds(const void* a, const void* b)
{
    const auto* headA = static_cast<const std::uint8_t*>(a);
    const auto* headB = static_cast<const std::uint8_t*>(b);
    const std::uint8_t* table = GetCollationTable();
    if (headA[0] == kGeneratedId && headB[0] == kGeneratedId && DigitsInOrder(table))
        return CompareGenerated(headA, headB, table);
    const RowIdText textA = RowEntryId(a);
    const RowIdText textB = RowEntryId(b);
    return CollateCompare(textA, textB);
}

int CompareRowEntryId(const void* data, const char* id) { return RowIdProbe(id).Compare(data); }

RowIdProbe::RowIdProbe(const char* id) : id_(id)
{
    // Only a generated id is packed: any other would be kept for good.
    const std::size_t length = strnlen(id, kRowIdMaxLength + 1);
    if (IsGenerated(id, length)) {
        packed_[0] = kGeneratedId;
        PackGenerated(id, packed_ + 1);
    }
}

int RowIdProbe::Compare(const void* data) const
{
    const auto* head = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* table = GetCollationTable();
    if (head[0] == kGeneratedId && packed_[0] == kGeneratedId && DigitsInOrder(table))
        return CompareGenerated(head, packed_, table);
    const RowIdText text = RowEntryId(data);
    return CollateCompare(text, id_);
}

bool RowIdProbe::Same(const void* data) const
{
    // A generated id's text and its packed bytes determine each other, and no
    // other text is a generated id.
    const auto* head = static_cast<const std::uint8_t*>(data);
    if (head[0] == kGeneratedId)
        return packed_[0] == kGeneratedId && std::memcmp(head + 1, packed_ + 1, kRowIdSize - 1) == 0;
    if (packed_[0] == kGeneratedId && (head[0] == kNoId || head[0] == kOtherId)) return false;
    const RowIdText text = RowEntryId(data);
    return std::strncmp(text, id_, kRowIdMaxLength + 1) == 0;
}
