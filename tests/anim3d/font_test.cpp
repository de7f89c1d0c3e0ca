// The bitmap fonts: the glyph table reader with its guards, the built space,
// measuring, line breaking (word wrap, the edge, the bounded line table),
// alignment, colours, one batch of quads per call, the quads on a plane,
// and the menus' font list.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "anim3d/font.h"
#include "anim3d/font_list.h"
#include "app/app_state.h"
#include "render3d/render_device.h"
#include "test_font.h"

namespace qv {
namespace {

using test::MakeTestFont;
using test::TestFont;

// 'A' 4 wide, 'W' 10, '0' 5, ',' 2, '[' 3 and DEL 3; 'B' one pixel higher.
TestFont StandardFont() {
  // The last two numbers are the spacing of 1 and the line gap of 2. So an 'A' moves the pen by 4
  // + 1 = 5 pixels, and lines lie 9 + 2 = 11 apart, the 'B' being the highest glyph.
  return MakeTestFont(
      {{'A', 4, 8}, {'B', 4, 9}, {'W', 10, 8}, {'0', 5, 8}, {',', 2, 8}, {'[', 3, 8}, {127, 3, 8}},
      1, 2);
}

// Loads the same small font from memory before each test, so no files are needed, and sets a
// screen of 320 by 200. Lines turns a drawn text back into glyph positions.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(font_.LoadBytes("test font", standard_.Picture(), standard_.Table()));
    camera_.viewWidth = 320;
    camera_.viewHeight = 200;
  }
  // The lines of a text in a box at x = 0: the drawn glyphs' left edges by line.
  std::vector<std::vector<float>> Lines(std::string_view text, float width, std::uint16_t flags,
                                        int* count = nullptr) {
    r3d::RecordingDevice device;
    // The box's y counts upwards from the foot of the screen, the drawn quads' y downwards from
    // the top. A top at 190 therefore draws 10 pixels below the screen's edge.
    font_.DrawText(device, camera_, 0, 190, width, 190, text, flags, 0xFF, 1, 1, false, count,
                   nullptr, 0);
    // All glyphs of a line share their top edge, so it serves as the key. The map sorts by it,
    // which gives the lines from top to bottom with the glyphs in drawing order.
    std::map<float, std::vector<float>> byTop;
    for (const auto& q : device.quads)
      byTop[q[0].position.y].push_back(q[0].position.x);
    std::vector<std::vector<float>> lines;
    for (auto& [top, xs] : byTop)
      lines.push_back(xs);
    return lines;
  }

  TestFont standard_ = StandardFont();
  CFontTGA font_{""};
  r3d::Camera camera_;
};

// Damage to the layout fails the whole table, while a single bad record is skipped and the others
// are kept.
TEST(GlyphTable, OnlyWholeRecordsOfPrintableCodesAreRead) {
  GlyphTable two;
  two.spacing = 1;
  two.lineGap = -2;
  two.records = {{'A', {4, 8, 1, 2}}, {'B', {5, 9, 6, 2}}};
  const std::string good = GlyphTableBytes(two);
  // The header takes 12 bytes and each record 17: one for the code and four for each of width,
  // height, texX and texY. Two records make 46 bytes.
  ASSERT_EQ(good.size(), 12u + 2 * 17);
  GlyphTable control = two;
  // Code 10 is the line feed, which breaks lines and so must not become a glyph.
  control.records[0].code = 10;
  GlyphTable negative = two;
  negative.records[1].cell.width = -3;
  GlyphTable huge = two;
  // One above the largest side allowed, to test the limit right at its edge.
  huge.records[1].cell.height = kFontMaxGlyphSide + 1;
  std::string negativeCount = good;
  // The count is stored lowest byte first, so byte 3 holds its sign and 0xFF there makes it
  // negative. Taken as unsigned it would promise a huge number of records.
  negativeCount[3] = static_cast<char>(0xFF);

  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    std::size_t records;
  } const cases[] = {
      {"two records", good, true, 2},
      {"bytes after the records", good + "xyz", true, 2},
      {"last record cut by a byte", good.substr(0, good.size() - 1), false, 0},
      {"header only, count 2", good.substr(0, 12), false, 0},
      {"short header", good.substr(0, 11), false, 0},
      {"empty", "", false, 0},
      {"negative count", negativeCount, false, 0},
      {"a control code", GlyphTableBytes(control), true, 1},
      {"a negative width", GlyphTableBytes(negative), true, 1},
      {"an absurd height", GlyphTableBytes(huge), true, 1},
  };
  for (const Case& c : cases) {
    GlyphTable out;
    EXPECT_EQ(ReadGlyphTable(c.bytes, out), c.ok) << c.what;
    // The records are compared only after a successful read; what a failed one leaves in them is
    // not tested.
    if (c.ok) {
      EXPECT_EQ(out.records.size(), c.records) << c.what;
    }
  }
  GlyphTable back;
  ASSERT_TRUE(ReadGlyphTable(good, back));
  EXPECT_EQ(back.spacing, 1);
  EXPECT_EQ(back.lineGap, -2);
  EXPECT_EQ(back.records[1].cell.texX, 6);
  EXPECT_EQ(back.records[1].cell.height, 9);
  EXPECT_EQ(GlyphTableName("Data\\Fonts\\chess16.tga"), "Data\\Fonts\\chess16.off");
}

TEST(FontLoad, TheSpaceIsBuiltFrom127ElseZeroElseHalfTheWidest) {
  // Each case takes away the source used by the one before: glyph 127 gives 3, then '0' gives 5,
  // then half of the widest glyph gives 11 / 2 = 5, rounded down.
  struct Case {
    std::vector<test::TestGlyph> glyphs;
    int blank;
  } const cases[] = {
      {{{'A', 4, 8}, {'0', 5, 8}, {127, 3, 8}, {'W', 10, 7}}, 3},
      {{{'A', 4, 8}, {'0', 5, 8}, {'W', 10, 7}}, 5},
      {{{'A', 4, 8}, {'W', 11, 7}}, 5},
  };
  for (const Case& c : cases) {
    const TestFont made = MakeTestFont(c.glyphs, 0, 0, 64, 32);
    CFontTGA font{""};
    ASSERT_TRUE(font.LoadBytes("blank", made.Picture(), made.Table()));
    const CLetter* space = font.Glyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, c.blank);
    EXPECT_EQ(space->height, 8);  // the highest glyph
    // The space's cell is laid in the bottom right corner of the 64 by 32 picture: for a width of
    // 3 it starts at 61, 24.
    EXPECT_EQ(space->texX, 64 - c.blank);
    EXPECT_EQ(space->texY, 32 - 8);
    // The tab answers the very same glyph as the space, and the line feed has none, so the callers
    // must handle it themselves.
    EXPECT_EQ(font.Glyph('\t'), space);
    EXPECT_EQ(font.Glyph('\n'), nullptr);
    EXPECT_EQ(font.MaxHeight(), 8);
  }
}

TEST(FontLoad, ALaterRecordReplacesAnEarlierOne) {
  TestFont made = MakeTestFont({{'A', 4, 8}, {'A', 6, 8}}, 0, 0, 64, 32);
  CFontTGA font{""};
  ASSERT_TRUE(font.LoadBytes("twice", made.Picture(), made.Table()));
  EXPECT_EQ(font.Glyph('A')->width, 6);
}

TEST(FontLoad, MissingOrDamagedFilesLeaveTheFontUnloaded) {
  // The process number in the folder's name keeps test runs at the same time from writing over
  // each other's files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_font_load_" + std::to_string(::getpid()));
  const TestFont made = StandardFont();
  const std::string picture = test::WriteTestFont(folder, "good", made);
  // Only the picture is copied, so the glyph table that belongs beside it is missing under the new
  // name.
  std::filesystem::copy_file(picture, folder / "tableless.tga");
  {
    CFontTGA font(picture);
    EXPECT_TRUE(font.Loaded());
    EXPECT_EQ(font.Spacing(), 1);
    EXPECT_EQ(font.LineGap(), 2);
    EXPECT_EQ(font.MaxHeight(), 9);
    // Reloading a missing file forgets the font.
    EXPECT_FALSE(font.Reload((folder / "absent.tga").string()));
    EXPECT_FALSE(font.Loaded());
    EXPECT_EQ(font.Glyph('A'), nullptr);
    EXPECT_EQ(font.Material(), nullptr);
    // The same object can load again after a failure.
    EXPECT_TRUE(font.Reload(picture));
  }
  CFontTGA tableless((folder / "tableless.tga").string());
  EXPECT_FALSE(tableless.Loaded());
  EXPECT_NE(tableless.Material(), nullptr);  // the texture stays
  r3d::RecordingDevice device;
  r3d::Camera camera;
  // Drawing with an unloaded font must answer 0 and leave the device untouched, on the screen as
  // well as on a plane.
  EXPECT_EQ(tableless.DrawText(device, camera, 0, 100, 100, 100, "A", 0, 0xFF, 1, 1, false, nullptr,
                               nullptr, 0),
            0);
  EXPECT_EQ(tableless.DrawText3D(device, {}, {1, 0, 0}, {0, 0, 1}, 100, 100, 1, 1, "A", 0, 0xFF, 1,
                                 1, false, nullptr, nullptr, 0),
            0);
  EXPECT_TRUE(device.calls.empty());
  std::filesystem::remove_all(folder);
}

TEST_F(FontTest, AdvancesAreTruncatedWidthsPlusSpacing) {
  // Two glyphs of 4 + 1 make 10. The spacing after the last glyph is counted here, although
  // alignment leaves it out.
  EXPECT_EQ(font_.MeasureText("AB", 1), 10);
  EXPECT_EQ(font_.MeasureText("AB", 1.5f), 14);      // trunc(6 + 1) each
  EXPECT_EQ(font_.MeasureText("A\x01q\nA", 1), 10);  // no glyph, no width
  EXPECT_EQ(font_.MeasureText("", 1), 0);
  EXPECT_EQ(font_.MeasureWord("A,B", 1), 5);             // the comma ends the word
  // The tab stands in for the blank of 3 + 1 = 4 and belongs to the word; the blank before the 'C'
  // ends it.
  EXPECT_EQ(font_.MeasureWord("A\tB C", 1), 5 + 4 + 5);  // a tab does not
  // A text that begins with a blank has an empty first word.
  EXPECT_EQ(font_.MeasureWord(" AB", 1), 0);
  EXPECT_EQ(font_.MeasureWord("AB\nA", 1), 10);
}

TEST_F(FontTest, LinesBreakAtTheEdgeOrBeforeWords) {
  // Each 'A' is 4 wide and advances by 5, so in a box of 12 the third would end at 14 and moves
  // down. With word wrap in a box of 17, the second word starts at 14 and would end at 23, so all
  // of it moves. The blank is drawn too, which gives the edge at 10.
  struct Case {
    const char* what;
    std::string text;
    float width;
    std::uint16_t flags;
    std::vector<std::vector<float>> lines;
  } const cases[] = {
      {"before the first glyph past the edge", "AAAA", 12, 0, {{0, 5}, {0, 5}}},
      {"no breaking with 0x100", "AAAA", 12, kTextNoClip, {{0, 5, 10, 15}}},
      {"a word after a blank moves", "AA AA", 17, kTextWordWrap, {{0, 5, 10}, {0, 5}}},
      {"a word after a comma moves", "AA,AA", 17, kTextWordWrap, {{0, 5, 10}, {0, 5}}},
      {"a word without a break before it stays, cut at the edge",
       "AAAAAA",
       17,
       kTextWordWrap,
       {{0, 5, 10}}},
      {"a line feed breaks", "A\nA", 100, 0, {{0}, {0}}},
      {"one line: the line feed is passed over", "A\nA", 100, kTextOneLine, {{0, 5}}},
      {"a tab draws as the space", "A\tA", 100, 0, {{0, 5, 9}}},
      // Without the mends these two would break before the same glyph forever.
      {"a glyph wider than the box keeps its line", "WW", 6, 0, {{}, {}}},
      {"a word as wide as the box after a blank",
       "AA AAA",
       15,
       kTextWordWrap,
       {{0, 5, 10}, {0, 5, 10}}},
  };
  for (const Case& c : cases) {
    int count = 0;
    const auto lines = Lines(c.text, c.width, c.flags, &count);
    // The count includes lines that draw nothing: "WW" in a box of 6 makes two lines and no quads.
    EXPECT_EQ(count, static_cast<int>(c.lines.size())) << c.what;
    // Lines whose glyphs are all clipped draw nothing.
    std::vector<std::vector<float>> drawn;
    for (const auto& line : c.lines)
      if (!line.empty()) drawn.push_back(line);
    EXPECT_EQ(lines, drawn) << c.what;
  }
}

TEST_F(FontTest, TheLineTableHoldsAtMost1024Lines) {
  int count = 0, drawn = 0;
  r3d::RecordingDevice device;
  // Two thousand line feeds ask for far more lines than the table holds; the text after them is
  // not reached.
  const std::string feeds = std::string(2000, '\n') + "A";
  font_.DrawText(device, camera_, 0, 0, 100, 100, feeds, 0, 0xFF, 1, 1, false, &count, &drawn, 0);
  EXPECT_EQ(count, kFontMaxLines);
  font_.DrawText3D(device, {}, {1, 0, 0}, {0, 0, 1}, 100, 100, 1, 1, feeds, 0, 0xFF, 1, 1, false,
                   &count, &drawn, 1000);
  EXPECT_EQ(count, kFontMaxLines);
  // The last argument is the first line to draw, so starting at 1000 leaves 1024 - 1000 = 24
  // lines.
  EXPECT_EQ(drawn, kFontMaxLines - 1000);
  // A text far wider than its box, glyph by glyph.
  const std::string wide(5000, 'W');
  // Every 'W' is wider than the box and takes a line of its own, so 5000 lines are wanted and the
  // breaking must stop at the table's end.
  font_.DrawText(device, camera_, 0, 0, 4, 100, wide, 0, 0xFF, 1, 1, false, &count, nullptr, 0);
  EXPECT_EQ(count, kFontMaxLines);
}

TEST_F(FontTest, TheBlockCentresWithTheGapCountedPerLine) {
  // Box top y = 100, 40 high; lines 9 high (the 'B'), gap 2.
  const auto top = [this](std::string_view text, std::uint16_t flags) {
    r3d::RecordingDevice device;
    font_.DrawText(device, camera_, 0, 100, 100, 40, text, flags, 0xFF, 1, 1, false, nullptr,
                   nullptr, 0);
    // Turns the quad's y back to the box's upward count, so that moving the block down makes the
    // answer smaller. The -1 stands for nothing drawn.
    return device.quads.empty() ? -1.0f : camera_.viewHeight - device.quads[0][0].position.y;
  };
  EXPECT_EQ(top("A", 0), 100);
  EXPECT_EQ(top("A", kTextMiddle), 100 - 15);    // (40 - 9) / 2
  EXPECT_EQ(top("A\nA", kTextMiddle), 100 - 9);  // (40 - 22) / 2
  EXPECT_EQ(top("A", kTextBottom), 100 - 29);    // 40 - 11
  // With both flags set, the bottom wins over the middle.
  EXPECT_EQ(top("A", kTextMiddle | kTextBottom), 100 - 29);
  // A block higher than the box is not moved.
  EXPECT_EQ(top("A\nA\nA\nA", kTextMiddle), 100);
}

TEST_F(FontTest, LinesAlignAndTheFirstLineWidthIsAnswered) {
  const auto left = [this](std::uint16_t flags, float width) {
    r3d::RecordingDevice device;
    font_.DrawText(device, camera_, 10, 100, width, 100, "AA", flags, 0xFF, 1, 1, false, nullptr,
                   nullptr, 0);
    return device.quads.empty() ? -1.0f : device.quads[0][0].position.x;
  };
  // The line is 9 wide (two advances less the last spacing).
  EXPECT_EQ(left(kTextCentre, 20), 10 + 5);  // trunc(11 / 2)
  EXPECT_EQ(left(kTextRight, 20), 10 + 11);
  // With both flags set, the right edge wins over the centre.
  EXPECT_EQ(left(kTextCentre | kTextRight, 20), 10 + 11);
  EXPECT_EQ(left(kTextCentre | kTextNoClip, 8), 10);  // too wide to align

  r3d::RecordingDevice device;
  int count = 0, drawn = -1;
  EXPECT_EQ(font_.DrawText(device, camera_, 0, 100, 100, 100, "AA\nA", 0, 0xFF, 1, 1, false, &count,
                           &drawn, 5),
            10);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(drawn, 0);
  EXPECT_TRUE(device.calls.empty());
  // A box too low for a line draws nothing.
  EXPECT_EQ(font_.DrawText(device, camera_, 0, 100, 100, 8, "A", 0, 0xFF, 1, 1, false, nullptr,
                           &drawn, 0),
            5);
  EXPECT_EQ(drawn, 0);
}

TEST_F(FontTest, OneBatchPerCallInTheTextColourWithTheBracketWhite) {
  r3d::RecordingDevice device;
  // The colour is written as red, green, blue and alpha, one byte each. Five of the six characters
  // make a quad; the line feed makes none.
  font_.DrawText(device, camera_, 0, 100, 100, 100, "A[ A\nB", 0, 0x11223380, 1, 1, true, nullptr,
                 nullptr, 0);
  // All the glyphs go out in one call, and the blending is set back to normal after it, so that
  // later drawing is not added to the picture.
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"blend add", "screenquads test font 5", "blend normal"}));
  ASSERT_EQ(device.quads.size(), 5u);
  const float a = 0x80 / 255.0f;
  const std::array<float, 4> tint{0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, a};
  const std::array<float, 4> white{1, 1, 1, a};
  const auto near = [](const std::array<float, 4>& got, const std::array<float, 4>& want) {
    for (std::size_t i = 0; i < 4; ++i)
      if (std::fabs(got[i] - want[i]) > 1e-6f) return false;
    return true;
  };
  EXPECT_TRUE(near(device.quads[0][0].colour, tint));
  // The bracket is white but keeps the text's alpha, so it fades together with the rest. The 'A'
  // two quads later has the text colour again.
  EXPECT_TRUE(near(device.quads[1][2].colour, white));
  EXPECT_TRUE(near(device.quads[3][0].colour, tint));
  // Each quad shows its glyph's cell.
  const CLetter* b = font_.Glyph('B');
  const auto& q = device.quads[4];
  // Corner 0 is the top left and corner 2 the one opposite. Texture coordinates are the cell's
  // pixels divided by the picture's 128 by 64.
  EXPECT_FLOAT_EQ(q[0].u, b->texX / 128.0f);
  EXPECT_FLOAT_EQ(q[0].v, b->texY / 64.0f);
  EXPECT_FLOAT_EQ(q[2].u, (b->texX + b->width) / 128.0f);
  EXPECT_FLOAT_EQ(q[2].v, (b->texY + b->height) / 64.0f);
  EXPECT_FLOAT_EQ(q[2].position.x - q[0].position.x, 4);
  EXPECT_FLOAT_EQ(q[2].position.y - q[0].position.y, 9);
}

TEST_F(FontTest, TextOnAPlaneLiesAlongItsAxes) {
  r3d::RecordingDevice device;
  const r3d::Vec3 origin{1, 2, 3};
  // The first axis runs along the line and the second points up, so glyphs hang down against it.
  // At scales 0.5 and 0.25 the 4 by 8 glyph becomes 2 by 2: x runs from 1 to 3, z from 3 down to
  // 1.
  font_.DrawText3D(device, origin, {1, 0, 0}, {0, 0, 1}, 100, 100, 0.5f, 0.25f, "A", 0, 0xFF, 1, 1,
                   false, nullptr, nullptr, 0);
  EXPECT_EQ(device.calls, std::vector<std::string>{"quads test font 1"});
  ASSERT_EQ(device.quads.size(), 1u);
  const auto& q = device.quads[0];
  const r3d::Vec3 expected[4] = {{1, 2, 3}, {1, 2, 1}, {3, 2, 1}, {3, 2, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].position.x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(q[i].position.y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(q[i].position.z, expected[i].z) << i;
  }
  // Centred both ways in a 40-unit box: the line is 4 wide and 8 high.
  device = {};
  font_.DrawText3D(device, {}, {1, 0, 0}, {0, 1, 0}, 40, 40, 1, 1, "A", 0x105, 0xFF, 1, 1, false,
                   nullptr, nullptr, 0);
  ASSERT_EQ(device.quads.size(), 1u);
  EXPECT_FLOAT_EQ(device.quads[0][0].position.x, 18);   // trunc(36 / 2)
  EXPECT_FLOAT_EQ(device.quads[0][0].position.y, -15);  // -trunc((40 - 9) / 2)
  // Without 0x100 a line reaching past the box's foot is left out.
  device = {};
  int drawn = 0;
  // The second line starts 11 down and would end at 20, past the box's 15, so it gives no quad.
  // The drawn count still includes it.
  font_.DrawText3D(device, {}, {1, 0, 0}, {0, 1, 0}, 40, 15, 1, 1, "A\nA", 0, 0xFF, 1, 1, false,
                   nullptr, &drawn, 0);
  EXPECT_EQ(device.quads.size(), 1u);
  EXPECT_EQ(drawn, 2);
}

// The glyphs are looked up by single bytes, while program texts are UTF-8. A character that the
// code page lacks is dropped whole, so its bytes cannot show up as stray glyphs.
TEST(FontText, ProgramTextsTurnIntoTheCodePage) {
  EXPECT_EQ(FontText("e4"), "e4");
  EXPECT_EQ(FontText("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80");  // é and the euro sign
  EXPECT_EQ(FontText("a\xE2\x99\x94z"), "az");              // no king in the code page
}

TEST(FontList, PlacesAreCheckedAndAFullListTakesNoMore) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_font_list_" + std::to_string(::getpid()));
  const std::string picture = test::WriteTestFont(folder, "one", StandardFont());
  FontList list;
  // A list that has not been created yet answers null for any place instead of reading memory.
  EXPECT_EQ(list.Font(0), nullptr);
  list.Create(2);
  list.Add(picture.c_str());
  // A null name takes no place: the second picture lands at index 1, which is found loaded below.
  // The fourth call meets a full list and changes nothing.
  list.Add(nullptr);
  list.Add(picture.c_str());
  list.Add(picture.c_str());
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Capacity(), 2);
  ASSERT_NE(list.Font(1), nullptr);
  EXPECT_TRUE(list.Font(1)->Loaded());
  // One below the first place, the first one past the end, and one far outside.
  for (int index : {-1, 2, 1000})
    EXPECT_EQ(list.Font(index), nullptr) << index;
  list.FreeAll();
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Font(0), nullptr);
  std::filesystem::remove_all(folder);
}

TEST(FontList, TheMenuFontsLoadBelowTheProgramFolder) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_menu_fonts_" + std::to_string(::getpid()));
  // Only the labels' font is there; its name in another letter case.
  test::WriteTestFont(folder / "Data" / "fonts", "CHESS21", StandardFont());
  // The state holds the program folder under which the menu fonts are looked for, so it must exist
  // before they are loaded.
  ASSERT_EQ(CreateAppState(folder.string()), 1);
  FontList list;
  // The second round shows that a list emptied by FreeAll can be filled again.
  for (int round = 0; round < 2; ++round) {
    list.LoadMenuFonts();
    EXPECT_EQ(list.Count(), kMenuFontCount);
    for (int i = 0; i < kMenuFontCount; ++i) {
      ASSERT_NE(list.Font(i), nullptr) << i;
      // Fonts that fail to load still keep their places, so the numbers used by the menus go on
      // pointing to the right font.
      EXPECT_EQ(list.Font(i)->Loaded(), i == 1) << i;
    }
    list.FreeAll();
  }
  FreeAppState();
  std::filesystem::remove_all(folder);

  EXPECT_EQ(MenuCaption(12), "");
  // The menus' list is only a pointer to this local object. It is taken back before the test ends,
  // or it would point to a list that is gone.
  SetMenuFontList(&list);
  EXPECT_EQ(MenuFontList(), &list);
  SetMenuFontList(nullptr);
}

}  // namespace
}  // namespace qv
