// Writes DAT/TRN/Trn.ini, the settings of the animated change between board
// sets: all five kinds of change on, the squares turning over in one of two
// orders written out square by square (the first sweeps from a1 along the
// ranks, a rank at a time turning the other way; the second turns the board
// from the middle out, light squares one way and dark ones the other), the
// squares falling in a random order.
//   build/release/tools/make_transitions data
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The number of "Field<n>" (square n - 1: file (n - 1) mod 8, rank
// (n - 1) div 8) for each of the two orders: slot + 1, negative to turn
// the other way.
std::string FieldLine(int n) {
  const int q = n - 1, file = q % 8, rank = q / 8;
  // Order 0: along the ranks; odd ranks turn backwards.
  const int sweep = (q + 1) * (rank % 2 == 0 ? 1 : -1);
  // Order 1: rings from the middle, each ring's squares in turn.
  const double dx = std::fabs(file - 3.5), dz = std::fabs(rank - 3.5);
  const int ring = static_cast<int>(std::fmax(dx, dz));             // 0..3
  const int around = static_cast<int>(std::lround((dx + dz) * 2));  // 2..14
  const int slot = ring * 16 + around;                              // below 64
  const bool dark = (file + rank) % 2 == 0;
  const int middle = (slot + 1) * (dark ? -1 : 1);
  return "Field" + std::to_string(n) + "=" + std::to_string(sweep) + " " + std::to_string(middle);
}

std::string TrnIni() {
  std::string text;
  const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  line("[ACTIVE_TYPE]");
  for (const char* key : {"TYPE0_1", "TYPE1_1", "TYPE1_2", "TYPE2_1", "TYPE2_2"})
    line(std::string(key) + "=1");
  line("TYPE3_1=0");
  line("");
  line("[TYPE0_1]");
  line("EndTime=0.6");
  line("Key1=0.1");
  line("Key2=0.5");
  line("Key3=0.9");
  line("");
  line("[TYPE1_1]");
  line("EndTime=0.6");
  line("Key1=0.12");
  line("Key2=0.5");
  line("Key3=0.88");
  line("");
  line("[TYPE1_2]");
  line("EndTime1=0.9");
  line("Key1_1=0.1");
  line("Key1_2=0.45");
  line("Key1_3=0.85");
  line("Delay%=0.35");
  line("EndTime2=0.4");
  line("Key2_1=0.3");
  line("Key2_2=0.65");
  line("Key2_3=0.92");
  line("");
  line("[TYPE2_1]");
  line("EndTime=1.2");
  line("RotTime=0.3");
  line("Random=0");
  line("Sets=2");
  for (int n = 1; n <= 64; ++n)
    line(FieldLine(n));
  line("");
  line("[TYPE2_2]");
  line("EndTime1=0.25");
  line("EndTime2=0.9");
  line("EndTime3=0.2");
  line("FallTime2=0.35");
  line("Fade1%=0.4");
  line("Fade2%=0.3");
  line("Height1=14");
  line("Height2=18");
  line("Key1_1=0.1");
  line("Key1_2=0.35");
  line("Key1_3=0.7");
  line("Key2_1=0.35");
  line("Key2_2=0.7");
  line("Key2_3=0.95");
  line("Random=1");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_transitions <data folder>\n");
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "DAT" / "TRN";
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string text = TrnIni();
  std::ofstream out(folder / "Trn.ini", std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", (folder / "Trn.ini").string().c_str());
    return 1;
  }
  return 0;
}
