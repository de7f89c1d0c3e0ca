#include "board/scene_file.h"

#include <cstring>

namespace qv {

const char* const kSceneObjectNames[20] = {"PawnB",    "PawnW",   "RookB",   "RookW",    "KnightB",
                                           "KnightW",  "BishopB", "BishopW", "QueenB",   "QueenW",
                                           "KingB",    "KingW",   "Field",   "Frame",    "LettersW",
                                           "LettersB", "Cursors", "Shadow",  "ShdField", "Mirror"};

namespace {

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutF32(std::string& out, float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(std::uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (bytes_.size() - pos_ < 2) return false;
    v = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                   (static_cast<unsigned char>(bytes_[pos_ + 1]) << 8));
    pos_ += 2;
    return true;
  }
  bool F32(float& f) {
    std::uint32_t v = 0;
    if (!U32(v)) return false;
    std::memcpy(&f, &v, 4);
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    if (bytes_.size() - pos_ < n) return false;
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

const SceneObject* SceneFile::Find(std::string_view name) const {
  for (const SceneObject& object : objects)
    if (object.name == name) return &object;
  return nullptr;
}

int FigureIndexOfPiece(int piece) {
  if (piece == 255 || piece == 0) return -1;
  static constexpr int kByKind[6] = {10, 8, 2, 6, 4, 0};  // K Q R B N P, black
  const int kind = piece & 0x0F;
  if (kind > 5) return -1;
  const int colour = piece & 0x30;
  if (colour != 0x10 && colour != 0x20) return -1;
  return kByKind[kind] + (colour == 0x10 ? 1 : 0);
}

bool HasSceneMagic(std::string_view bytes) {
  Reader reader(bytes);
  std::uint32_t magic = 0;
  return reader.U32(magic) && magic == kSceneMagic;
}

std::string WriteSceneFile(const SceneFile& scene) {
  if (scene.objects.size() > kSceneObjectMax) return {};
  std::string out;
  PutU32(out, kSceneMagic);
  PutU32(out, kSceneVersion);
  PutU32(out, static_cast<std::uint32_t>(scene.objects.size()));
  for (const SceneObject& object : scene.objects) {
    if (object.name.empty() || object.name.size() > kSceneNameMax ||
        object.materials.size() > kSceneMaterialMax ||
        object.parent >= static_cast<std::int32_t>(scene.objects.size()) || object.parent < -1)
      return {};
    PutU16(out, static_cast<std::uint16_t>(object.name.size()));
    out += object.name;
    PutU32(out, static_cast<std::uint32_t>(object.parent));
    for (float f : object.position)
      PutF32(out, f);
    for (float f : object.boundsMin)
      PutF32(out, f);
    for (float f : object.boundsMax)
      PutF32(out, f);
    PutU32(out, static_cast<std::uint32_t>(object.materials.size()));
    for (const SceneMaterial& material : object.materials) {
      PutU32(out, material.colour);
      if (material.image.size() > 0x7FFFFFFF) return {};
      PutU32(out, static_cast<std::uint32_t>(material.image.size()));
      out += material.image;
    }
  }
  return out;
}

bool ReadSceneFile(std::string_view bytes, SceneFile& out, std::string* error) {
  Reader reader(bytes);
  std::uint32_t magic = 0, version = 0, count = 0;
  if (!reader.U32(magic) || magic != kSceneMagic) return Fail(error, "not a scene file");
  if (!reader.U32(version) || version != kSceneVersion)
    return Fail(error, "unknown scene file version");
  if (!reader.U32(count) || count > kSceneObjectMax) return Fail(error, "bad object count");
  SceneFile scene;
  scene.objects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    SceneObject object;
    std::uint16_t nameLength = 0;
    if (!reader.U16(nameLength) || nameLength == 0 || nameLength > kSceneNameMax ||
        !reader.Bytes(nameLength, object.name))
      return Fail(error, "bad object name");
    for (const char c : object.name)
      if (static_cast<unsigned char>(c) < 0x20) return Fail(error, "bad object name");
    std::uint32_t parent = 0;
    if (!reader.U32(parent)) return Fail(error, "truncated object");
    object.parent = static_cast<std::int32_t>(parent);
    if (object.parent < -1 || object.parent >= static_cast<std::int32_t>(count))
      return Fail(error, "bad parent index");
    for (float& f : object.position)
      if (!reader.F32(f)) return Fail(error, "truncated object");
    for (float& f : object.boundsMin)
      if (!reader.F32(f)) return Fail(error, "truncated object");
    for (float& f : object.boundsMax)
      if (!reader.F32(f)) return Fail(error, "truncated object");
    std::uint32_t materials = 0;
    if (!reader.U32(materials) || materials > kSceneMaterialMax)
      return Fail(error, "bad material count");
    object.materials.resize(materials);
    for (SceneMaterial& material : object.materials) {
      std::uint32_t length = 0;
      if (!reader.U32(material.colour) || !reader.U32(length) ||
          !reader.Bytes(length, material.image))
        return Fail(error, "truncated material");
    }
    scene.objects.push_back(std::move(object));
  }
  if (!reader.AtEnd()) return Fail(error, "bytes after the last object");
  out = std::move(scene);
  return true;
}

}  // namespace qv
