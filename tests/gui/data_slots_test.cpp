#include "gui/data/data_slots.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "gui/data/data_archive.h"
#include "gui_temp_folder.h"
#include "platform/native_path.h"

namespace qv {
namespace {

std::uint32_t Read32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

void Poke32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Recomputes the index checksum after a deliberate change.
void Reseal(std::string& idx) {
  Poke32(idx, 16, Crc32(std::string_view(idx).substr(20)));
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<DataArchiveItem> SampleItems() {
  std::vector<DataArchiveItem> items(3);
  items[0].name = "Hello.raw";
  items[0].bytes = std::string("pcm\0bytes", 9);
  items[1].name = "word.mp3";
  items[1].bytes = "mp3 frames";
  items[1].type = TypeCode("MP3 ");
  items[1].secondLength = 44100;
  items[2].name = "pic.BMP";
  items[2].bytes = "BM fake bitmap";
  return items;
}

class DataArchiveTest : public TempFolderTest {
 protected:
  void Pack(const std::vector<DataArchiveItem>& items, std::string& idx, std::string& dat) {
    std::string error;
    ASSERT_TRUE(PackDataArchive(items, idx, dat, error)) << error;
  }
  DataIndexHandle LoadPair(const std::string& idx, const std::string& dat, std::string* error) {
    Write("a.idx", idx);
    Write("a.dat", dat);
    return datLoadFileIndex(Path("a.idx"), Path("a.dat"), error);
  }
};

TEST_F(DataArchiveTest, PackedItemsReadBackWithTheirInformation) {
  std::string idx, dat;
  Pack(SampleItems(), idx, dat);
  // The header fields at their documented offsets.
  EXPECT_EQ(idx.substr(0, 4), "QVDI");
  EXPECT_EQ(Read32(idx, 4), 1u);
  EXPECT_EQ(Read32(idx, 8), 3u);
  EXPECT_EQ(Read32(idx, 12), dat.size());
  EXPECT_EQ(Read32(idx, 16), Crc32(idx.substr(20)));
  EXPECT_EQ(dat.substr(0, 4), "QVDD");
  // First entry: name length, name, offset, size, type, second length, checksum.
  EXPECT_EQ(idx[20], 9);
  EXPECT_EQ(idx.substr(22, 9), "Hello.raw");
  EXPECT_EQ(Read32(idx, 31), 8u);
  EXPECT_EQ(Read32(idx, 35), 9u);
  EXPECT_EQ(idx.substr(39, 4), "0000");
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);

  std::string error;
  DataIndexHandle index = LoadPair(idx, dat, &error);
  ASSERT_TRUE(index) << error;
  std::vector<std::uint8_t> bytes;
  DataItemInfo info;
  ASSERT_TRUE(datLoadItem(Path("a.dat"), "HELLO.RAW", *index, bytes, info));
  EXPECT_EQ(Text(bytes), std::string("pcm\0bytes", 9));
  EXPECT_EQ(info.type, TypeCode("0000"));
  EXPECT_EQ(info.length, 9u);
  ASSERT_TRUE(datLoadItem(Path("a.dat"), "word.mp3", *index, bytes, info));
  EXPECT_EQ(Text(bytes), "mp3 frames");
  EXPECT_EQ(info.type, TypeCode("MP3 "));
  EXPECT_EQ(info.secondLength, 44100u);
  EXPECT_TRUE(datLoadBitmap(Path("a.dat"), "pic.bmp", *index, bytes, info));
  EXPECT_FALSE(datLoadBitmap(Path("a.dat"), "word.mp3", *index, bytes, info));
  EXPECT_FALSE(datLoadItem(Path("a.dat"), "none", *index, bytes, info));

  // An empty archive is an archive too.
  Pack({}, idx, dat);
  EXPECT_TRUE(LoadPair(idx, dat, &error)) << error;
}

TEST_F(DataArchiveTest, PackerRefusesBadAndDuplicateNames) {
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "../up"}) {
    std::vector<DataArchiveItem> items(1);
    items[0].name = name;
    std::string idx, dat, error;
    EXPECT_FALSE(PackDataArchive(items, idx, dat, error)) << name;
  }
  std::vector<DataArchiveItem> items(2);
  items[0].name = "Same.wav";
  items[1].name = "same.WAV";
  std::string idx, dat, error;
  EXPECT_FALSE(PackDataArchive(items, idx, dat, error));
}

TEST_F(DataArchiveTest, DamagedArchivesDoNotLoad) {
  std::string goodIdx, goodDat;
  Pack(SampleItems(), goodIdx, goodDat);
  const std::size_t entry0 = 20, offset0 = 31, size0 = 35;
  struct Case {
    const char* what;
    const char* reason;
    std::function<void(std::string& idx, std::string& dat)> damage;
  };
  const Case cases[] = {
      {"bad index magic", "not an index", [](auto& i, auto&) { i[0] = 'X'; }},
      {"bad index version", "version", [](auto& i, auto&) { Poke32(i, 4, 2); }},
      {"index shorter than its header", "not an index", [](auto& i, auto&) { i.resize(12); }},
      {"truncated entries", "truncated", [](auto& i, auto&) { i.resize(i.size() - 5), Reseal(i); }},
      {"count larger than the entries", "truncated",
       [](auto& i, auto&) { Poke32(i, 8, 4), Reseal(i); }},
      {"huge count", "truncated", [](auto& i, auto&) { Poke32(i, 8, 0xFFFFFFFF), Reseal(i); }},
      {"bytes after the entries", "after the last", [](auto& i, auto&) { i += "junk", Reseal(i); }},
      {"checksum mismatch", "checksum", [=](auto& i, auto&) { i[entry0 + 3] ^= 1; }},
      {"offset past the data", "outside",
       [=](auto& i, auto& d) {
         Poke32(i, offset0, static_cast<std::uint32_t>(d.size())), Reseal(i);
       }},
      {"size past the data", "outside",
       [=](auto& i, auto&) { Poke32(i, size0, 0xFFFFFFF0u), Reseal(i); }},
      {"offset inside the header", "outside",
       [=](auto& i, auto&) { Poke32(i, offset0, 2), Reseal(i); }},
      {"name with a separator", "bad item name",
       [=](auto& i, auto&) { i[entry0 + 2 + 2] = '/', Reseal(i); }},
      {"name of zero length", "", [=](auto& i, auto&) { i[entry0] = 0, Reseal(i); }},
      {"duplicate name", "duplicate",
       [=](auto& i, auto&) {
         // The first entry's "Hello.raw" becomes "WORD.MP3", the second's name.
         i.replace(entry0 + 2, 9, "WORD.MP3X");
         i.erase(entry0 + 2 + 8, 1);
         i[entry0] = 8;
         Reseal(i);
       }},
      {"data file shorter than recorded", "size", [](auto&, auto& d) { d.pop_back(); }},
      {"bad data magic", "not a data file", [](auto&, auto& d) { d[1] = 'x'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string idx = goodIdx, dat = goodDat;
    c.damage(idx, dat);
    std::string error;
    EXPECT_FALSE(LoadPair(idx, dat, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A damaged item is refused by its checksum; its neighbours still read.
  std::string dat = goodDat;
  dat[9] ^= 0x40;
  DataIndexHandle index = LoadPair(goodIdx, dat, nullptr);
  ASSERT_TRUE(index);
  std::vector<std::uint8_t> bytes;
  DataItemInfo info;
  EXPECT_FALSE(datLoadItem(Path("a.dat"), "Hello.raw", *index, bytes, info));
  EXPECT_TRUE(datLoadItem(Path("a.dat"), "word.mp3", *index, bytes, info));
}

TEST_F(DataArchiveTest, ItemsAreReadAgainstTheDataFileAsItIsNow) {
  std::string idx, dat;
  Pack(SampleItems(), idx, dat);
  DataIndexHandle index = LoadPair(idx, dat, nullptr);
  ASSERT_TRUE(index);
  // The data file is cut short after its index was checked: the items past the
  // new end no longer read, the ones before it still do.
  Write("a.dat", dat.substr(0, dat.size() - 1));
  std::vector<std::uint8_t> bytes;
  DataItemInfo info;
  EXPECT_FALSE(datLoadItem(Path("a.dat"), "pic.BMP", *index, bytes, info));
  EXPECT_TRUE(datLoadItem(Path("a.dat"), "Hello.raw", *index, bytes, info));
  // An entry promising nearly 4 GiB of a small file reads nothing, and asks
  // for no buffer of that size first.
  DataIndex huge;
  huge.entries.push_back({"big.raw", 8, 0xFFFFFFF0u, TypeCode("0000"), 0, 0});
  huge.dataSize = 0xFFFFFFFFu;
  EXPECT_FALSE(datLoadItem(Path("a.dat"), "big.raw", huge, bytes, info));
}

class DataSlotsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data/TData");
    ASSERT_EQ(CreateAppState(root_), 1);
    CloseAllDataSlots();
  }
  void TearDown() override {
    CloseAllDataSlots();
    FreeAppState();
    TempFolderTest::TearDown();
  }
  void PutArchive(const std::string& base, const std::vector<DataArchiveItem>& items) {
    std::string idx, dat, error;
    ASSERT_TRUE(PackDataArchive(items, idx, dat, error)) << error;
    Write(base + ".idx", idx);
    Write(base + ".dat", dat);
  }
};

TEST_F(DataSlotsTest, ArchiveSlotOpensAndLooseFilesWin) {
  PutArchive("Data/TData/Faces", SampleItems());
  ASSERT_EQ(OpenDataSlot("data\\tdata\\faces", 1), 1);
  EXPECT_EQ(DataSlotLoaded(1), 1);
  EXPECT_EQ(DataSlotRecord(1)->indexPath, Path("Data/TData/Faces.idx"));  // case kept on disk

  std::vector<std::uint8_t> data;
  std::uint32_t type = 0, second = 7, length = 0;
  ASSERT_EQ(LoadDataItem("WORD.MP3", 1, data, &type, &second, &length), 1);
  EXPECT_EQ(Text(data), "mp3 frames");
  EXPECT_EQ(type, TypeCode("MP3 "));
  EXPECT_EQ(second, 44100u);
  EXPECT_EQ(length, 10u);

  // A loose file of the same name beside the program beats the archive copy.
  Write("word.mp3", "loose copy");
  second = 7;
  ASSERT_EQ(LoadDataItem("word.mp3", 1, data, &type, &second, &length), 1);
  EXPECT_EQ(Text(data), "loose copy");
  EXPECT_EQ(type, 0x30303030u);
  EXPECT_EQ(second, 7u);
  EXPECT_EQ(length, 10u);
  // ... even with the slot closed or out of range.
  EXPECT_EQ(LoadDataItem("word.mp3", 99, data, &type, nullptr, nullptr), 1);
  EXPECT_EQ(LoadDataItem("Hello.raw", 2, data, &type, nullptr, nullptr), 0);
  EXPECT_EQ(LoadDataItem("missing", 1, data, &type, nullptr, nullptr), 0);
}

TEST_F(DataSlotsTest, ItemNamesNeverLeaveTheirFolder) {
  PutArchive("Data/TData/nla", SampleItems());
  ASSERT_EQ(OpenDataSlot("data\\tdata\\nla", 6), 1);
  MakeFolder("sub");
  Write("sub/clip.raw", "x");
  Write("Data/TData/nla.idx.raw", "x");
  std::vector<std::uint8_t> data;
  for (const char* name : {"sub/clip.raw", "sub\\clip.raw", "../", "..", ".", "", "/etc/hostname",
                           "\\etc\\hostname", "Data/TData/nla.idx.raw", "C:clip.raw"}) {
    EXPECT_EQ(LoadDataItem(name, 6, data, nullptr, nullptr, nullptr), 0) << name;
  }
  EXPECT_FALSE(IsSafeItemName(std::string("a\0b", 3)));
  EXPECT_TRUE(IsSafeItemName("a..b.raw"));
  EXPECT_FALSE(LocateDataFile("..\\outside.dat"));
  EXPECT_FALSE(LocateDataFile("Data/../../etc/hostname"));
  EXPECT_FALSE(LocateDataFile("/etc/hostname"));
}

TEST_F(DataSlotsTest, DamagedOrHalfArchivesLeaveTheSlotClosed) {
  PutArchive("Data/TData/tutorial", SampleItems());
  std::string idx;
  ReadWholeFile(Path("Data/TData/tutorial.idx"), idx);
  idx.resize(idx.size() - 3);
  Write("Data/TData/tutorial.idx", idx);
  EXPECT_EQ(OpenDataSlot("Data\\TData\\tutorial", 2), 0);
  EXPECT_EQ(DataSlotLoaded(2), 0);
  std::vector<std::uint8_t> data;
  EXPECT_EQ(LoadDataItem("word.mp3", 2, data, nullptr, nullptr, nullptr), 0);

  Write("Data/TData/vsaudio.idx", "whatever");
  EXPECT_EQ(OpenDataSlot("Data\\TData\\vsaudio", 4), 0);
  EXPECT_TRUE(DataSlotRecord(4)->indexPath.empty());
  EXPECT_EQ(OpenDataSlot(nullptr, 0), 0);  // no stored name
  EXPECT_EQ(OpenDataSlot("x", 15), 0);
  EXPECT_EQ(DataSlotLoaded(-1), 0);

  // Reopening an open slot reads its index afresh.
  PutArchive("Data/TData/about", SampleItems());
  ASSERT_EQ(OpenDataSlot("Data\\TData\\about", 8), 1);
  std::vector<DataArchiveItem> other(1);
  other[0].name = "credits.txt";
  other[0].bytes = "us";
  PutArchive("Data/TData/about", other);
  ASSERT_EQ(OpenDataSlot(nullptr, 8), 1);
  EXPECT_EQ(LoadDataItem("credits.txt", 8, data, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(LoadDataItem("word.mp3", 8, data, nullptr, nullptr, nullptr), 0);
}

TEST_F(DataSlotsTest, LocatorFollowsTheLocationTable) {
  // A name that begins a row's file name takes the row; "faces" has no folder part.
  Write("faces", "f");
  EXPECT_EQ(LocateDataFile("FACES"), Path("faces"));
  // The database file: under the program folder first, then under the Data folder.
  MakeFolder("Data/Data/Database");
  Write("Data/Data/Database/QVXDBase.dbg", "second");
  EXPECT_EQ(LocateDataFile("qvxdbase.dbg"), Path("Data/Data/Database/QVXDBase.dbg"));
  MakeFolder("Data/Database");
  Write("Data/Database/QVXDBase.dbg", "first");
  EXPECT_EQ(LocateDataFile("QVXDBase.dbg"), Path("Data/Database/QVXDBase.dbg"));
  EXPECT_FALSE(LocateDataFile("nothing.dat"));
  EXPECT_FALSE(LocateDataFile(""));
  MakeFolder("adir");
  EXPECT_FALSE(LocateDataFile("adir"));  // folders are no data files
}

TEST_F(DataSlotsTest, SingleFileSlotsAndLocateSlotFile) {
  EXPECT_EQ(OpenDataSlot(nullptr, 10), 0);
  EXPECT_TRUE(DataSlotRecord(10)->name.empty());
  Write("QV9000.BIK", "movie");
  ASSERT_EQ(OpenDataSlot(nullptr, 10), 1);
  EXPECT_EQ(DataSlotRecord(10)->name, "qv9000.bik");
  EXPECT_EQ(LocateSlotFile(10), Path("QV9000.BIK"));

  // A closed archive slot whose data file has appeared: its name, and it opens.
  EXPECT_EQ(OpenDataSlot("Data\\TData\\moves", 7), 0);
  EXPECT_FALSE(LocateSlotFile(7));
  Write("Data/TData/moves.dat", "d");
  EXPECT_EQ(LocateSlotFile(7), "Data\\TData\\moves");
  EXPECT_EQ(DataSlotLoaded(7), 1);
  EXPECT_FALSE(LocateSlotFile(15));
  EXPECT_FALSE(LocateSlotFile(3));
}

TEST_F(DataSlotsTest, ResourceSlotServesSkinBitmaps) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(Path("Logo.bmp")), "BMP"));
  Write("Vex256.dll", "; skin bitmaps\nLOGO=Logo.bmp\nEVIL=../Logo.bmp\n");

  QImage out;
  EXPECT_EQ(LoadSkinBitmap("logo", 9, &out), 0);  // slot closed
  EXPECT_TRUE(out.isNull());
  EXPECT_EQ(OpenResourceSlot("vex256.dll", 8), 0);
  ASSERT_EQ(OpenResourceSlot("vex256.dll", 9), 1);
  ResourceManager* first = Slot9Resources();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DataSlotResources(9), first);
  EXPECT_EQ(LoadSkinBitmap("logo", 9, &out), 1);
  EXPECT_EQ(out.size(), QSize(4, 3));
  EXPECT_EQ(LoadSkinBitmap("logo", 8, &out), 0);
  EXPECT_EQ(LoadSkinBitmap("evil", 9, &out), 0);
  EXPECT_EQ(LoadSkinBitmap("", 9, &out), 0);

  CloseResourceSlot(9);
  EXPECT_EQ(Slot9Resources(), nullptr);
  EXPECT_EQ(DataSlotLoaded(9), 0);
  ASSERT_EQ(OpenResourceSlot("Vex256.dll", 9), 1);
  EXPECT_NE(Slot9Resources(), nullptr);
  EXPECT_EQ(Slot9Resources(), DataSlotResources(9));
  // Without a name the open slot stays as it is and says so.
  EXPECT_EQ(OpenDataSlot("", 9), 1);
  EXPECT_EQ(LoadSkinBitmap("logo", 9, &out), 1);
  // A library that does not open closes the slot: it never keeps serving the
  // old library under the new name.
  EXPECT_EQ(OpenDataSlot("Missing.dll", 9), 0);
  EXPECT_EQ(DataSlotLoaded(9), 0);
  EXPECT_EQ(Slot9Resources(), nullptr);
  EXPECT_EQ(DataSlotResources(9), nullptr);
  EXPECT_EQ(LoadSkinBitmap("logo", 9, &out), 0);
  EXPECT_EQ(OpenDataSlot("", 9), 0);
  CloseAllDataSlots();
  EXPECT_EQ(Slot9Resources(), nullptr);
}

}  // namespace
}  // namespace qv
