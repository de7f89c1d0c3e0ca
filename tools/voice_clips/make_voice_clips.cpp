// Speaks the program's voice clips with the espeak-ng library and packs them,
// as raw PCM (type "0000", 22050 Hz mono 16-bit), into the two voice archives
// of the Data tree: "moves" (spoken moves) and "nla" (spoken advice and
// commentary). The library is set up once, with the voice "en" at 165 words a
// minute, and speaks every clip in this process straight into memory.
//
// Both archives hold the words a spoken move or a move in words is made of:
// the six pieces ("King" ... "Pawn"), the squares "a1" to "h8", "takes",
// "castles", "en passant", "check", "checkmate" and the numbers "1" to "100",
// and the silent clips "Delay150", "Delay200" and "Delay250" that scripts use
// as pauses of that many milliseconds. Both also hold the clips of the list
// files given with --words (the text table's spoken fragments: the move words
// and the reasons of illegal moves are spoken from the moves archive, the
// commentary from the advice archive); the advice archive also holds those of
// the list files given with --advice. A script names a clip without its
// extension; the archive item is the clip name followed by ".raw".
//
// Archives of their own, each of the clips of one list file, are made with
// --archive <name>=<list file>: the tutorial archive and the archives of the
// annotated games, whose clip lists the tutorial expander writes. With
// --archives-only, those are all that is made (moves and nla are left alone).
//
// Usage: make_voice_clips --pack <pack_data> --work <folder> --out <archive folder>
//                         [--words <list file>]... [--advice <list file>]...
//                         [--archive <name>=<list file>]... [--archives-only]
// A list file has one clip a line, "name<TAB>words to speak"; blank lines and
// lines beginning with '#' are skipped.
#include <espeak-ng/speak_lib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 22050;

struct Clip {
  std::string name;
  std::string text;  // empty for a silent clip
  int silentMs = 0;
};

std::vector<Clip> MoveWords() {
  std::vector<Clip> clips;
  for (const char* piece : {"King", "Queen", "Rook", "Bishop", "Knight", "Pawn"})
    clips.push_back({piece, piece});
  for (char file = 'a'; file <= 'h'; ++file) {
    for (char rank = '1'; rank <= '8'; ++rank) {
      const std::string square{file, rank};
      clips.push_back({square, square});
    }
  }
  for (const char* word : {"takes", "castles", "en passant", "check", "checkmate"})
    clips.push_back({word, word});
  for (int n = 1; n <= 100; ++n)
    clips.push_back({std::to_string(n), std::to_string(n)});
  for (int ms : {150, 200, 250})
    clips.push_back({"Delay" + std::to_string(ms), "", ms});
  return clips;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A clip name has to survive a script ("{W:name}" ends the name at ':' or '}')
// and become an archive item name.
bool UsableClipName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  return name.find_first_of("/\\:{}\t\r\n") == std::string::npos;
}

bool ReadClipList(const std::string& path, std::vector<Clip>& clips) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", path.c_str());
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    Clip clip;
    if (tab != std::string::npos) {
      clip.name = line.substr(0, tab);
      clip.text = line.substr(tab + 1);
    }
    if (tab == std::string::npos || !UsableClipName(clip.name) || clip.text.empty() ||
        clip.text[0] == '-') {
      std::fprintf(stderr, "%s:%d: expected \"clip name<TAB>words\"\n", path.c_str(), number);
      return false;
    }
    clips.push_back(std::move(clip));
  }
  return true;
}

// Runs a program and waits for it; false when it cannot start or fails.
bool RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "%s: cannot start\n", argv[0]);
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "a helper program failed (status %d)\n", status);
  return false;
}

// The espeak-ng library, set up as the command line "espeak-ng -v en -s 165"
// would be. It keeps one voice for the whole process, so there is one Speaker.
class Speaker {
 public:
  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  ~Speaker() {
    if (rate_ > 0) espeak_Terminate();
  }

  // Loads the library's data and the voice; false, with a message, when it cannot.
  bool Open() {
    rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate_ <= 0) {
      std::fprintf(stderr, "espeak-ng: cannot load its data\n");
      return false;
    }
    espeak_SetSynthCallback(&Speaker::Take);
    if (espeak_SetVoiceByName("en") != EE_OK || espeak_SetParameter(espeakRATE, 165, 0) != EE_OK) {
      std::fprintf(stderr, "espeak-ng: cannot select the voice \"en\" at 165 words a minute\n");
      return false;
    }
    return true;
  }

  // The rate of the samples the library produces.
  int rate() const { return rate_; }

  // Speaks text into samples in -1..1, at rate(); false when the library
  // refuses it.
  bool Speak(const std::string& text, std::vector<double>& samples) {
    samples.clear();
    spoken_ = &samples;
    const bool ok = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE, nullptr,
                                 nullptr) == EE_OK &&
                    espeak_Synchronize() == EE_OK;
    spoken_ = nullptr;
    return ok;
  }

 private:
  // The library hands over its samples a buffer at a time, and none at the end.
  static int Take(short* wav, int count, espeak_EVENT*) {
    if (wav != nullptr && spoken_ != nullptr) {
      for (int i = 0; i < count; ++i)
        spoken_->push_back(wav[i] / 32768.0);
    }
    return 0;  // go on speaking
  }

  static inline std::vector<double>* spoken_ = nullptr;
  int rate_ = 0;
};

// Linear interpolation to the sound layer's rate; speech has little above
// 5 kHz, so nothing finer is needed.
std::vector<double> Resample(const std::vector<double>& in, int rate) {
  if (rate == kRate || in.empty()) return in;
  const double step = static_cast<double>(rate) / kRate;
  const auto count = static_cast<std::size_t>(static_cast<double>(in.size()) / step);
  std::vector<double> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) * step;
    const auto j = static_cast<std::size_t>(x);
    const double next = j + 1 < in.size() ? in[j + 1] : in[j];
    out[i] = in[j] + (next - in[j]) * (x - static_cast<double>(j));
  }
  return out;
}

// Cuts the silence espeak-ng leaves around a word down to 10 ms before and
// 40 ms after it, so that the clips of a spoken move follow each other
// closely; brings every word to the same peak and softens both ends.
std::vector<std::int16_t> ShapeSpeech(const std::vector<double>& in) {
  constexpr double kThreshold = 0.01;
  std::size_t first = in.size(), last = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (std::abs(in[i]) > kThreshold) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first > last) return {};
  first = first > kRate / 100 ? first - kRate / 100 : 0;
  last = std::min(in.size() - 1, last + kRate * 40 / 1000);
  double peak = 0;
  for (std::size_t i = first; i <= last; ++i)
    peak = std::max(peak, std::abs(in[i]));
  const double scale = 0.7 / peak;
  const std::size_t count = last - first + 1;
  const std::size_t fade = std::min<std::size_t>(kRate * 5 / 1000, count / 2);
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    double v = in[first + i] * scale;
    if (i < fade) v *= static_cast<double>(i) / fade;
    if (count - i < fade) v *= static_cast<double>(count - i) / fade;
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
  }
  return out;
}

bool WriteRaw(const fs::path& path, const std::vector<std::int16_t>& pcm) {
  std::string bytes;
  bytes.reserve(pcm.size() * 2);
  for (std::int16_t s : pcm) {
    const auto u = static_cast<std::uint16_t>(s);
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// Packs the clips' raw files into <base>.idx and <base>.dat with pack_data.
// The second length of a raw clip is its PCM length, which is its size.
bool Pack(const std::string& packer, const fs::path& base, const std::vector<Clip>& clips,
          const fs::path& rawFolder) {
  std::vector<std::string> args = {packer, base.string(), "--type", "0000"};
  for (const Clip& clip : clips) {
    const fs::path raw = rawFolder / (clip.name + ".raw");
    args.push_back("--second");
    args.push_back(std::to_string(fs::file_size(raw)));
    args.push_back(raw.string());
  }
  return RunProgram(args);
}

// Speaks a list's clips in a scratch folder of their own and packs them as
// the archive <base>.idx/.dat: one of the archives that hold only the clips
// of their list.
bool SpeakAndPack(Speaker& speaker, const std::string& packer, const std::vector<Clip>& clips,
                  const fs::path& work, const fs::path& base) {
  std::set<std::string> seen;
  for (const Clip& clip : clips) {
    if (!seen.insert(Lower(clip.name)).second) {
      std::fprintf(stderr, "clip \"%s\" is listed twice\n", clip.name.c_str());
      return false;
    }
  }
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work / "raw", error);
  fs::create_directories(base.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return false;
  }
  std::vector<double> samples;
  for (const Clip& clip : clips) {
    if (!speaker.Speak(clip.text, samples)) {
      std::fprintf(stderr, "clip \"%s\": espeak-ng cannot speak it\n", clip.name.c_str());
      return false;
    }
    const std::vector<std::int16_t> pcm = ShapeSpeech(Resample(samples, speaker.rate()));
    if (pcm.empty() || !WriteRaw(work / "raw" / (clip.name + ".raw"), pcm)) {
      std::fprintf(stderr, "clip \"%s\": nothing spoken or cannot write\n", clip.name.c_str());
      return false;
    }
  }
  return Pack(packer, base, clips, work / "raw");
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s --pack <pack_data> --work <folder> --out <archive folder> "
               "[--words <list file>]... [--advice <list file>]... "
               "[--archive <name>=<list file>]... [--archives-only]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<std::string> adviceLists;
  std::vector<std::string> wordLists;
  std::vector<std::pair<std::string, std::string>> ownArchives;  // name, list file
  bool archivesOnly = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto flag = std::find(args.begin(), args.end(), "--archives-only");
      flag != args.end()) {
    archivesOnly = true;
    args.erase(flag);
  }
  if (args.size() % 2 != 0) return Usage(argv[0]);
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& key = args[i];
    const std::string& value = args[i + 1];
    if (key == "--archive") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || !UsableClipName(value.substr(0, equals)))
        return Usage(argv[0]);
      ownArchives.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (key == "--advice") {
      adviceLists.push_back(value);
    } else if (key == "--words") {
      wordLists.push_back(value);
    } else if (key == "--pack" || key == "--work" || key == "--out") {
      options[key] = value;
    } else {
      return Usage(argv[0]);
    }
  }
  if (!options.count("--pack") || !options.count("--work") || !options.count("--out"))
    return Usage(argv[0]);
  Speaker speaker;
  if (!speaker.Open()) return 1;

  if (archivesOnly) {
    for (const auto& [name, list] : ownArchives) {
      std::vector<Clip> clips;
      if (!ReadClipList(list, clips) ||
          !SpeakAndPack(speaker, options["--pack"], clips, fs::path(options["--work"]) / name,
                        fs::path(options["--out"]) / name))
        return 1;
    }
    return 0;
  }

  std::vector<Clip> moveClips = MoveWords();
  for (const std::string& list : wordLists) {
    if (!ReadClipList(list, moveClips)) return 1;
  }
  std::vector<Clip> adviceClips = moveClips;
  for (const std::string& list : adviceLists) {
    if (!ReadClipList(list, adviceClips)) return 1;
  }
  // Archive names are matched without regard to case: two clips that differ
  // only in case would be one item.
  std::set<std::string> seen;
  for (const Clip& clip : adviceClips) {
    if (!seen.insert(Lower(clip.name)).second) {
      std::fprintf(stderr, "clip \"%s\" is listed twice\n", clip.name.c_str());
      return 1;
    }
  }

  const fs::path work = options["--work"];
  const fs::path raw = work / "raw";
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(raw, error);
  fs::create_directories(options["--out"], error);
  if (error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return 1;
  }

  // The advice clips hold every clip of the moves archive too: each is made once.
  std::vector<double> samples;
  for (const Clip& clip : adviceClips) {
    std::vector<std::int16_t> pcm;
    if (clip.text.empty()) {
      // Rounded up to whole samples, so that the clip's length in
      // milliseconds, computed from its bytes, is exactly the pause named.
      pcm.assign((static_cast<std::size_t>(clip.silentMs) * kRate + 999) / 1000, 0);
    } else {
      if (!speaker.Speak(clip.text, samples)) {
        std::fprintf(stderr, "clip \"%s\": espeak-ng cannot speak it\n", clip.name.c_str());
        return 1;
      }
      pcm = ShapeSpeech(Resample(samples, speaker.rate()));
      if (pcm.empty()) {
        std::fprintf(stderr, "clip \"%s\": nothing was spoken\n", clip.name.c_str());
        return 1;
      }
    }
    if (!WriteRaw(raw / (clip.name + ".raw"), pcm)) {
      std::fprintf(stderr, "clip \"%s\": cannot write\n", clip.name.c_str());
      return 1;
    }
  }

  const fs::path out = options["--out"];
  if (!Pack(options["--pack"], out / "moves", moveClips, raw) ||
      !Pack(options["--pack"], out / "nla", adviceClips, raw))
    return 1;
  for (const auto& [name, list] : ownArchives) {
    std::vector<Clip> clips;
    if (!ReadClipList(list, clips) ||
        !SpeakAndPack(speaker, options["--pack"], clips, work / name, out / name))
      return 1;
  }
  return 0;
}
