#pragma once
// Little-endian writing and bounds-checked reading of the compiled resource
// formats. A reader that runs past its end stays failed and yields zeros, so a
// parser checks ok() once at the end instead of after every field.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/resource_module.h"

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Raw(std::string_view v) { bytes_.insert(bytes_.end(), v.begin(), v.end()); }
  void String(std::string_view v) {
    U32(static_cast<uint32_t>(v.size()));
    Raw(v);
  }
  // Kind 0 none, 1 number, 2 name.
  void Id(const std::optional<ResourceId>& id) {
    if (!id) {
      U8(0);
    } else if (id->IsName()) {
      U8(2);
      String(id->name);
    } else {
      U8(1);
      U32(id->number);
    }
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t U8() {
    if (!Need(1)) return 0;
    return bytes_[pos_++];
  }
  uint16_t U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string String() {
    uint32_t length = U32();
    if (!Need(length)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return s;
  }
  bool Magic(std::string_view magic) {
    if (!Need(magic.size())) return false;
    bool same = std::string_view(reinterpret_cast<const char*>(bytes_.data() + pos_),
                                 magic.size()) == magic;
    pos_ += magic.size();
    if (!same) ok_ = false;
    return same;
  }
  std::optional<ResourceId> Id() {
    switch (U8()) {
      case 0:
        return std::nullopt;
      case 1:
        return ResourceId(U32());
      case 2: {
        std::string name = String();
        if (name.empty()) ok_ = false;
        return ResourceId::Named(name);
      }
      default:
        ok_ = false;
        return std::nullopt;
    }
  }
  // A count of records of at least `min_record_size` bytes each that cannot fit in
  // what is left fails the reader, so a damaged count never sizes an allocation.
  uint32_t Count(size_t min_record_size) {
    uint32_t n = U32();
    if (ok_ && static_cast<uint64_t>(n) * min_record_size > remaining()) {
      ok_ = false;
      return 0;
    }
    return n;
  }
  void Fail() { ok_ = false; }

  size_t remaining() const { return bytes_.size() - pos_; }
  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && pos_ == bytes_.size(); }

 private:
  bool Need(size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};
