// Typed message bodies of the online service: the ordered list of values
// (texts, 32-bit integers, byte blocks, nested lists) that every list frame
// carries (px_frame.h), the builder and indexed getters the modules use, and
// the byte encoding on the wire:
//
//   text     's', the bytes, one 0 byte
//   integer  'L', 4 bytes big-endian
//   bytes    'b', the length as 4 bytes big-endian, the bytes
//   list     '[', its values, ']'
//
// A body is its top-level values' encodings one after the other (no brackets
// around them). Numbers the library sends travel as decimal texts (AddInt).
// The decoder never reads past the end of the data and refuses lists nested
// deeper than kPxMaxBodyDepth, so a body from the wire cannot exhaust the
// stack. Texts are read into caller buffers only with their size (GetTextN).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

enum PxValueType {
  kPxTypeString = 1,
  kPxTypeBinary = 2,
  kPxTypeList = 3,
  kPxTypeLong = 4,
  kPxTypeStringRef = 5,
  kPxTypeListRef = 6,
};

// Lists nested deeper than this do not decode.
inline constexpr int kPxMaxBodyDepth = 16;

class PxValue {
 public:
  explicit PxValue(int type) : type_(type) {}
  virtual ~PxValue() = default;
  PxValue(const PxValue&) = delete;
  PxValue& operator=(const PxValue&) = delete;

  // The type code of the value itself; a reference forwards it.
  virtual int Type() const { return type_; }
  virtual void DumpTree(std::string& out, int indent) const = 0;
  virtual void DumpTreeAll(std::string& out, int indent) const { DumpTree(out, indent); }
  virtual void DumpText(std::string& out) const = 0;
  void Print() const;
  virtual int Length() const = 0;
  // A copy as a list copies it: deep for owned values, the pointer for refs.
  virtual std::unique_ptr<PxValue> Clone() const = 0;
  // What a reference stands for; the value itself otherwise.
  virtual const PxValue* Target() const { return this; }
  virtual PxValue* Target() { return this; }

 private:
  int type_;
};

class PxString : public PxValue {
 public:
  explicit PxString(std::string text);
  const std::string& Text() const { return text_; }
  void DumpTree(std::string& out, int indent) const override;
  void DumpText(std::string& out) const override;
  int Length() const override { return static_cast<int>(text_.size()); }
  std::unique_ptr<PxValue> Clone() const override;

 private:
  std::string text_;
};

// A text someone else owns; it must outlive the value.
class PxStringRef : public PxValue {
 public:
  explicit PxStringRef(const char* text) : PxValue(kPxTypeStringRef), text_(text) {}
  const char* Text() const { return text_; }
  void DumpTree(std::string& out, int indent) const override;
  void DumpText(std::string& out) const override;
  int Length() const override;
  std::unique_ptr<PxValue> Clone() const override;

 private:
  const char* text_;
};

class PxLong : public PxValue {
 public:
  explicit PxLong(std::int32_t value);
  // From the four bytes as received (big-endian).
  static std::unique_ptr<PxLong> FromWire(const std::uint8_t* bytes);
  std::int32_t Value() const { return value_; }
  const std::uint8_t* WireBytes() const { return wire_; }
  void DumpTree(std::string& out, int indent) const override;
  void DumpText(std::string& out) const override;
  int Length() const override { return 4; }
  std::unique_ptr<PxValue> Clone() const override;

 private:
  std::int32_t value_;
  std::uint8_t wire_[4];
};

class PxBinary : public PxValue {
 public:
  PxBinary() : PxValue(kPxTypeBinary) {}
  PxBinary(const std::uint8_t* bytes, std::size_t length);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // Copies the bytes when they fit; else reports the size needed.
  bool CopyTo(std::uint8_t* dst, int& length) const;
  void Assign(const std::uint8_t* bytes, std::size_t length);
  void DumpTree(std::string& out, int indent) const override;
  void DumpText(std::string& out) const override;
  int Length() const override { return static_cast<int>(bytes_.size()); }
  std::unique_ptr<PxValue> Clone() const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

class PxList : public PxValue {
 public:
  PxList() : PxValue(kPxTypeList) {}
  PxList(const PxList& other);
  PxList& operator=(const PxList& other) {
    Assign(other);
    return *this;
  }

  int Count() const { return static_cast<int>(values_.size()); }
  // The value at the index, or none (out of range, or a slot TakeList emptied).
  const PxValue* Item(int index) const;
  PxValue* Item(int index);
  void Clear() { values_.clear(); }

  void AddString(const char* text);
  void AddStdString(const std::string& text);
  void AddInt(std::int32_t value);
  void AddLong(std::int32_t value);
  void AddBinary(const std::uint8_t* bytes, std::size_t length);
  void AddBinaryCopy(const PxBinary& binary);
  void AddList(const PxList& list);
  void AddStringRef(const char* text);
  void AddListRef(PxValue* value);
  void AddValue(std::unique_ptr<PxValue> value);
  void Assign(const PxList& other);

  // Copies at most size bytes with the terminator; a text that did not fit
  // leaves its cut form (terminated) and answers false.
  bool GetTextN(int index, char* dst, std::size_t size) const;
  bool GetStdString(int index, std::string& text) const;
  bool GetInt(int index, std::int32_t& value) const;
  bool GetShort(int index, std::int16_t& value) const;
  bool GetByte(int index, std::uint8_t& value) const;
  bool GetBinaryExact(int index, std::uint8_t* dst, std::size_t size) const;
  bool GetBinary(int index, PxBinary& binary) const;
  const PxBinary* GetBinaryValue(int index) const;
  const PxList* GetList(int index) const;
  PxList* GetList(int index);
  bool GetListCopy(int index, PxList& list) const;
  // Moves a nested list out; its slot stays, empty.
  bool TakeList(int index, std::unique_ptr<PxList>& holder);
  const PxString* GetStringValue(int index) const;

  void DumpTree(std::string& out, int indent) const override;
  void DumpTreeAll(std::string& out, int indent) const override;
  void DumpText(std::string& out) const override;
  int Length() const override;
  std::unique_ptr<PxValue> Clone() const override;

 private:
  void DumpTreeWith(std::string& out, int indent, bool all) const;
  std::vector<std::unique_ptr<PxValue>> values_;
};

// A value owned by someone else; every operation forwards to it.
class PxListRef : public PxValue {
 public:
  explicit PxListRef(PxValue* value) : PxValue(kPxTypeListRef), value_(value) {}
  int Type() const override { return kPxTypeListRef; }
  void DumpTree(std::string& out, int indent) const override { value_->DumpTree(out, indent); }
  void DumpTreeAll(std::string& out, int indent) const override {
    value_->DumpTreeAll(out, indent);
  }
  void DumpText(std::string& out) const override { value_->DumpText(out); }
  int Length() const override { return value_->Length(); }
  std::unique_ptr<PxValue> Clone() const override { return std::make_unique<PxListRef>(value_); }
  const PxValue* Target() const override { return value_->Target(); }
  PxValue* Target() override { return value_->Target(); }

 private:
  PxValue* value_;
};

// The leading decimal number of a text, as atoi reads it (non-numeric gives 0).
std::int32_t PxParseDecimal(const std::string& text);

bool EncodeBody(const PxList& list, std::vector<std::uint8_t>& out);
bool DecodeBody(const std::vector<std::uint8_t>& bytes, PxList& list);
bool DecodeFromBuffer(PxList& list, const std::uint8_t* bytes, std::size_t length);
// Writes the encoding when dst holds it; else reports the size and answers false.
bool EncodeToBuffer(const PxList& list, std::uint8_t* dst, int& length);

}  // namespace qv
