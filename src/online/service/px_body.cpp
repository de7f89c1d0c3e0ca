/*
 * Builds typed value lists, reads them by index and converts them to and from their wire bytes. A
 * PxList owns its elements through unique_ptr, while the reference types hold only a pointer to
 * something owned elsewhere. EncodeBody walks a list and recurses through EncodeValue;
 * DecodeFromBuffer clears the target list and lets BodyDecoder fill it. Encoding resolves
 * references, so a decoded list contains only texts, integers, byte blocks and lists. Some getters
 * follow a PxListRef and others refuse it, which matters when a list is read before it has been
 * sent.
 */
#include "online/service/px_body.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

void Indent(std::string& out, int indent) {
  out.append(static_cast<std::size_t>(indent), ' ');
}

// Texts stop at their first 0 byte: the wire form ends them there.
std::string UpToZero(std::string text) {
  const auto zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t ReadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Appends to out and recurses for nested lists; on false, the bytes written so far remain in out.
// Target resolves a PxListRef, so the value behind it is encoded in its place. A list must not
// reach itself through such a reference, or the recursion would not end.
bool EncodeValue(const PxValue& value, std::vector<std::uint8_t>& out) {
  const PxValue& v = *value.Target();
  switch (v.Type()) {
    case kPxTypeString:
    case kPxTypeStringRef: {
      const char* text = v.Type() == kPxTypeString ? static_cast<const PxString&>(v).Text().c_str()
                                                   : static_cast<const PxStringRef&>(v).Text();
      out.push_back('s');
      out.insert(out.end(), text, text + std::strlen(text));
      out.push_back(0);
      return true;
    }
    case kPxTypeLong: {
      const std::uint8_t* wire = static_cast<const PxLong&>(v).WireBytes();
      out.push_back('L');
      out.insert(out.end(), wire, wire + 4);
      return true;
    }
    case kPxTypeBinary: {
      const auto& bytes = static_cast<const PxBinary&>(v).Bytes();
      out.push_back('b');
      PutBigEndian(out, static_cast<std::uint32_t>(bytes.size()));
      out.insert(out.end(), bytes.begin(), bytes.end());
      return true;
    }
    case kPxTypeList: {
      const auto& list = static_cast<const PxList&>(v);
      out.push_back('[');
      for (int i = 0; i < list.Count(); ++i) {
        const PxValue* item = list.Item(i);
        // A slot emptied by TakeList writes nothing, so the values after it arrive one index
        // lower.
        if (item && !EncodeValue(*item, out)) return false;
      }
      out.push_back(']');
      return true;
    }
    default:
      return false;
  }
}

// One cursor is shared by all nesting levels: an inner DecodeList leaves p_ just past its ']' and
// the outer call continues there. On malformed data the values decoded so far stay in the list.
class BodyDecoder {
 public:
  BodyDecoder(const std::uint8_t* bytes, std::size_t length) : p_(bytes), end_(bytes + length) {}

  // The values up to the end (top level) or up to a ']' (nested).
  bool DecodeList(PxList& list, int depth) {
    while (p_ < end_) {
      const std::uint8_t tag = *p_++;
      switch (tag) {
        case 's': {
          const std::uint8_t* zero = static_cast<const std::uint8_t*>(
              std::memchr(p_, 0, static_cast<std::size_t>(end_ - p_)));
          // A text with no terminator is kept up to the end of the data and then fails the decode:
          // 's' 'a' 'b' adds "ab" and returns false.
          const std::uint8_t* stop = zero ? zero : end_;
          list.AddValue(std::make_unique<PxString>(std::string(p_, stop)));
          if (!zero) {
            p_ = end_;
            return false;
          }
          p_ = zero + 1;
          break;
        }
        case 'L':
          if (end_ - p_ < 4) return false;
          list.AddValue(PxLong::FromWire(p_));
          p_ += 4;
          break;
        case 'b': {
          if (end_ - p_ < 4) {
            list.AddValue(std::make_unique<PxBinary>());
            return false;
          }
          const std::uint32_t n = ReadBigEndian(p_);
          // The check above guarantees four bytes, so the subtraction cannot go negative. A block
          // claiming 5 bytes with 3 left is refused before its length is used for copying.
          if (static_cast<std::size_t>(end_ - p_ - 4) < n) {
            list.AddValue(std::make_unique<PxBinary>());
            return false;
          }
          list.AddValue(std::make_unique<PxBinary>(p_ + 4, n));
          p_ += 4 + n;
          break;
        }
        case '[': {
          // The top level is depth 0, so 16 lists may be open at once and a seventeenth '[' is
          // refused.
          if (depth >= kPxMaxBodyDepth) return false;
          auto nested = std::make_unique<PxList>();
          PxList* inner = nested.get();
          // The nested list joins its parent before it is filled, so a failed decode keeps its
          // partial content. Moving the unique_ptr does not move the list, and inner stays valid.
          list.AddValue(std::move(nested));
          if (!DecodeList(*inner, depth + 1)) return false;
          break;
        }
        case ']':
          if (depth == 0) return false;
          return true;
        default:
          return false;
      }
    }
    return true;  // the end of the data closes every open list
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

void PxValue::Print() const {
  std::string text;
  DumpText(text);
  std::fputs(text.c_str(), stdout);
}

// Cutting here keeps Text, Length and the encoding in agreement: "ab", a 0 byte and "cd" are
// stored as "ab".
PxString::PxString(std::string text) : PxValue(kPxTypeString), text_(UpToZero(std::move(text))) {}

void PxString::DumpTree(std::string& out, int indent) const {
  Indent(out, indent);
  out += "String->{" + text_ + "}\n";
}

void PxString::DumpText(std::string& out) const {
  out += "\"" + text_ + "\" ";
}

std::unique_ptr<PxValue> PxString::Clone() const {
  return std::make_unique<PxString>(text_);
}

void PxStringRef::DumpTree(std::string& out, int indent) const {
  Indent(out, indent);
  out += std::string("StringRef->{") + text_ + "}\n";
}

void PxStringRef::DumpText(std::string& out) const {
  out += std::string("\"") + text_ + "\" ";
}

int PxStringRef::Length() const {
  return static_cast<int>(std::strlen(text_));
}

std::unique_ptr<PxValue> PxStringRef::Clone() const {
  return std::make_unique<PxStringRef>(text_);
}

// Both forms are set together and do not change afterwards; dumps read value_ and the encoder
// reads wire_. 258 gives 00 00 01 02.
PxLong::PxLong(std::int32_t value) : PxValue(kPxTypeLong), value_(value) {
  const auto u = static_cast<std::uint32_t>(value);
  wire_[0] = static_cast<std::uint8_t>(u >> 24);
  wire_[1] = static_cast<std::uint8_t>(u >> 16);
  wire_[2] = static_cast<std::uint8_t>(u >> 8);
  wire_[3] = static_cast<std::uint8_t>(u);
}

std::unique_ptr<PxLong> PxLong::FromWire(const std::uint8_t* bytes) {
  return std::make_unique<PxLong>(static_cast<std::int32_t>(ReadBigEndian(bytes)));
}

void PxLong::DumpTree(std::string& out, int indent) const {
  Indent(out, indent);
  out += "Long->{" + std::to_string(value_) + "}\n";
}

void PxLong::DumpText(std::string& out) const {
  out += " L" + std::to_string(value_) + " ";
}

std::unique_ptr<PxValue> PxLong::Clone() const {
  return std::make_unique<PxLong>(value_);
}

PxBinary::PxBinary(const std::uint8_t* bytes, std::size_t length) : PxValue(kPxTypeBinary) {
  Assign(bytes, length);
}

// length is the capacity on entry and the block's size on return, whether or not it fitted. With
// 10 bytes stored and a length of 4, it becomes 10 and the answer is false. A null dst therefore
// asks for the size.
bool PxBinary::CopyTo(std::uint8_t* dst, int& length) const {
  if (!dst || length < static_cast<int>(bytes_.size())) {
    length = static_cast<int>(bytes_.size());
    return false;
  }
  if (!bytes_.empty()) std::memcpy(dst, bytes_.data(), bytes_.size());
  length = static_cast<int>(bytes_.size());
  return true;
}

// With length 0 the pointer is not used and may be null, as data() of an empty vector can be.
// Otherwise bytes must not point into this value's own vector, which assign does not allow.
void PxBinary::Assign(const std::uint8_t* bytes, std::size_t length) {
  if (length == 0)
    bytes_.clear();
  else
    bytes_.assign(bytes, bytes + length);
}

void PxBinary::DumpTree(std::string& out, int indent) const {
  static const char kHex[] = "0123456789ABCDEF";
  Indent(out, indent);
  out += "<Binary>\n";
  Indent(out, indent);
  out += "  <Hex>\n";
  Indent(out, indent);
  out += "    ";
  for (std::uint8_t b : bytes_) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
    out += ' ';
  }
  Indent(out, indent);
  out += "  </Hex>\n";
  Indent(out, indent);
  out += "  <Ascii>\n";
  Indent(out, indent);
  out += "    ";
  for (std::uint8_t b : bytes_)
    out += std::isprint(b) ? static_cast<char>(b) : '.';
  Indent(out, indent);
  out += "  </Ascii>\n";
  Indent(out, indent);
  out += "</Binary>\n";
}

// Blocks of 1, 2 or 4 bytes print as signed numbers, least significant byte first, matching
// PxAddRawInt: 02 01 prints 258 and a single FF prints -1. Other sizes print only their byte
// count.
void PxBinary::DumpText(std::string& out) const {
  const std::size_t n = bytes_.size();
  if (n == 1) {
    out += " b" + std::to_string(static_cast<std::int8_t>(bytes_[0])) + " ";
  } else if (n == 2) {
    const auto v = static_cast<std::int16_t>(bytes_[0] | (bytes_[1] << 8));
    out += " b" + std::to_string(v) + " ";
  } else if (n == 4) {
    const auto v = static_cast<std::int32_t>(
        std::uint32_t{bytes_[0]} | (std::uint32_t{bytes_[1]} << 8) |
        (std::uint32_t{bytes_[2]} << 16) | (std::uint32_t{bytes_[3]} << 24));
    out += " b" + std::to_string(v) + " ";
  } else {
    out += "... " + std::to_string(n) + " ...";
  }
}

std::unique_ptr<PxValue> PxBinary::Clone() const {
  return std::make_unique<PxBinary>(bytes_.data(), bytes_.size());
}

PxList::PxList(const PxList& other) : PxValue(kPxTypeList) {
  Assign(other);
}

const PxValue* PxList::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return values_[static_cast<std::size_t>(index)].get();
}

PxValue* PxList::Item(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return values_[static_cast<std::size_t>(index)].get();
}

void PxList::AddString(const char* text) {
  AddValue(std::make_unique<PxString>(text ? text : ""));
}
void PxList::AddStdString(const std::string& text) {
  AddValue(std::make_unique<PxString>(text));
}
// The number becomes a decimal text, the form GetInt reads. AddLong makes a PxLong instead, which
// GetInt refuses.
void PxList::AddInt(std::int32_t value) {
  AddStdString(std::to_string(value));
}
void PxList::AddLong(std::int32_t value) {
  AddValue(std::make_unique<PxLong>(value));
}
void PxList::AddBinary(const std::uint8_t* bytes, std::size_t length) {
  AddValue(std::make_unique<PxBinary>(bytes, length));
}
void PxList::AddBinaryCopy(const PxBinary& binary) {
  AddValue(binary.Clone());
}
void PxList::AddList(const PxList& list) {
  AddValue(list.Clone());
}
// Unlike AddString, this does not replace null: text must be a real string, since dumping,
// measuring and encoding all read it.
void PxList::AddStringRef(const char* text) {
  AddValue(std::make_unique<PxStringRef>(text));
}
// The value must be non-null and outlive the list, as PxListRef forwards every call to it
// unchecked.
void PxList::AddListRef(PxValue* value) {
  AddValue(std::make_unique<PxListRef>(value));
}
void PxList::AddValue(std::unique_ptr<PxValue> value) {
  values_.push_back(std::move(value));
}

void PxList::Assign(const PxList& other) {
  if (&other == this) return;
  // The copies are finished before the old values go. other may be nested inside this list and
  // must survive until it is cloned, and a failed allocation leaves this list unchanged.
  std::vector<std::unique_ptr<PxValue>> copies;
  copies.reserve(other.values_.size());
  for (const auto& v : other.values_)
    copies.push_back(v ? v->Clone() : nullptr);
  values_ = std::move(copies);
}

bool PxList::GetTextN(int index, char* dst, std::size_t size) const {
  const PxValue* v = Item(index);
  // These failures leave dst untouched, whereas a text that is too long is cut: "abcdef" with size
  // 4 leaves "abc" and its terminator, also with false.
  if (!v || v->Type() != kPxTypeString || !dst || size == 0) return false;
  const std::string& text = static_cast<const PxString*>(v)->Text();
  if (text.size() + 1 <= size) {
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return true;
  }
  std::memcpy(dst, text.data(), size - 1);
  dst[size - 1] = 0;
  return false;
}

bool PxList::GetStdString(int index, std::string& text) const {
  const PxString* s = GetStringValue(index);
  if (!s) return false;
  text = s->Text();
  return true;
}

// Skips white space, takes at most one sign and stops at the first non-digit: " -42abc" gives -42,
// while "+-5" gives 0.
std::int32_t PxParseDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t value = 0;  // wraps like a 32-bit register on overlong input
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  // Negating in unsigned arithmetic lets "-2147483648" through without signed overflow.
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

bool PxList::GetInt(int index, std::int32_t& value) const {
  const PxString* s = GetStringValue(index);
  if (!s) return false;
  value = PxParseDecimal(s->Text());
  return true;
}

// Only the low 16 bits are kept, without a range check: 70000 reads as 4464. GetByte likewise
// turns 300 into 44.
bool PxList::GetShort(int index, std::int16_t& value) const {
  std::int32_t v = 0;
  if (!GetInt(index, v)) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

bool PxList::GetByte(int index, std::uint8_t& value) const {
  std::int32_t v = 0;
  if (!GetInt(index, v)) return false;
  value = static_cast<std::uint8_t>(v);
  return true;
}

// The stored size must match exactly, and size 0 is refused, so an empty block cannot be read this
// way. On false, dst is unchanged.
bool PxList::GetBinaryExact(int index, std::uint8_t* dst, std::size_t size) const {
  const PxValue* v = Item(index);
  if (!v || v->Type() != kPxTypeBinary || size == 0) return false;
  const auto& bytes = static_cast<const PxBinary*>(v)->Bytes();
  if (bytes.size() != size) return false;
  std::memcpy(dst, bytes.data(), size);
  return true;
}

bool PxList::GetBinary(int index, PxBinary& binary) const {
  const PxValue* v = Item(index);
  if (!v || v->Type() != kPxTypeBinary) return false;
  const auto& bytes = static_cast<const PxBinary*>(v)->Bytes();
  binary.Assign(bytes.data(), bytes.size());
  return true;
}

// Looks through a PxListRef, as GetList does, while GetBinary and GetBinaryExact accept only a
// block stored directly. The pointer returned is still owned by the list or by the reference's
// owner.
const PxBinary* PxList::GetBinaryValue(int index) const {
  const PxValue* v = Item(index);
  if (!v || v->Target()->Type() != kPxTypeBinary) return nullptr;
  return static_cast<const PxBinary*>(v->Target());
}

const PxList* PxList::GetList(int index) const {
  const PxValue* v = Item(index);
  if (!v || v->Target()->Type() != kPxTypeList) return nullptr;
  return static_cast<const PxList*>(v->Target());
}

// Through a PxListRef this returns the original list, so changes made here show up at its owner.
PxList* PxList::GetList(int index) {
  PxValue* v = Item(index);
  if (!v || v->Target()->Type() != kPxTypeList) return nullptr;
  return static_cast<PxList*>(v->Target());
}

bool PxList::GetListCopy(int index, PxList& list) const {
  const PxValue* v = Item(index);
  if (!v || v->Type() != kPxTypeList) return false;
  list.Assign(*static_cast<const PxList*>(v));
  return true;
}

// A reference is refused even if it points to a list, because release would hand over the
// PxListRef object itself. The emptied slot still counts, so the later indices do not shift.
bool PxList::TakeList(int index, std::unique_ptr<PxList>& holder) {
  PxValue* v = Item(index);
  if (!v || v->Type() != kPxTypeList) return false;
  holder.reset(static_cast<PxList*>(values_[static_cast<std::size_t>(index)].release()));
  return true;
}

const PxString* PxList::GetStringValue(int index) const {
  const PxValue* v = Item(index);
  if (!v || v->Type() != kPxTypeString) return nullptr;
  return static_cast<const PxString*>(v);
}

void PxList::DumpTreeWith(std::string& out, int indent, bool all) const {
  Indent(out, indent);
  out += "[\n";
  for (const auto& v : values_) {
    if (!v) continue;
    // Testing the target treats a list behind a reference as a list too. Without all, nested lists
    // are left out completely, brackets included.
    if (v->Target()->Type() == kPxTypeList) {
      if (all) v->DumpTreeAll(out, indent + 2);
      continue;
    }
    v->DumpTree(out, indent + 2);
  }
  Indent(out, indent);
  out += "]\n";
}

void PxList::DumpTree(std::string& out, int indent) const {
  DumpTreeWith(out, indent, false);
}
void PxList::DumpTreeAll(std::string& out, int indent) const {
  DumpTreeWith(out, indent, true);
}

void PxList::DumpText(std::string& out) const {
  out += "[";
  for (const auto& v : values_)
    if (v) v->DumpText(out);
  out += "]";
}

// Sums content sizes, not encoded bytes: the text "ab" and one PxLong give 6, while their encoding
// takes 9.
int PxList::Length() const {
  int total = 0;
  for (const auto& v : values_)
    if (v) total += v->Length();
  return total;
}

std::unique_ptr<PxValue> PxList::Clone() const {
  return std::make_unique<PxList>(*this);
}

bool EncodeBody(const PxList& list, std::vector<std::uint8_t>& out) {
  out.clear();
  for (int i = 0; i < list.Count(); ++i) {
    const PxValue* v = list.Item(i);
    if (v && !EncodeValue(*v, out)) return false;
  }
  return true;
}

// Empty data is a valid empty body. On false the list may hold the values read before the fault,
// so callers must check the result.
bool DecodeFromBuffer(PxList& list, const std::uint8_t* bytes, std::size_t length) {
  list.Clear();
  if (length == 0) return true;
  BodyDecoder decoder(bytes, length);
  return decoder.DecodeList(list, 0);
}

bool DecodeBody(const std::vector<std::uint8_t>& bytes, PxList& list) {
  return DecodeFromBuffer(list, bytes.data(), bytes.size());
}

// False has two meanings: if encoding itself failed, length is untouched; if dst was null or too
// small, length holds the size needed for a second call.
bool EncodeToBuffer(const PxList& list, std::uint8_t* dst, int& length) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeBody(list, bytes)) return false;
  if (!dst || length < static_cast<int>(bytes.size())) {
    length = static_cast<int>(bytes.size());
    return false;
  }
  if (!bytes.empty()) std::memcpy(dst, bytes.data(), bytes.size());
  length = static_cast<int>(bytes.size());
  return true;
}

}  // namespace qv
