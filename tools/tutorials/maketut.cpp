// maketut: expands the compact tutorial sources into ".TUT" files under the
// tutorials folder and lists their voice clips for the tutorial archive.
//
// Usage: maketut --source <folder of sources> --out <tutorials folder>
//                --clips <clip list to write>
//                [--games <folder of game sources> --data <Data folder>
//                 --game-clips <folder for the games' clip lists>]
// Each "*.txt" of the source folder is one tutorial (see tutorial_source.h),
// each of the games folder one annotated lesson game (annotated_game.h),
// written below the Data folder; the games' clips are listed by archive, in
// <archive>.txt. A clip list has one clip a line, "name<TAB>words", as
// tools/voice_clips reads it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotated_game.h"
#include "tutorial_source.h"

namespace {

namespace fs = std::filesystem;

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<fs::path> Sources(const fs::path& folder) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") sources.push_back(entry.path());
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

bool ExpandGames(const fs::path& folder, const fs::path& data, const fs::path& clipFolder) {
  std::map<std::string, std::string> lists;  // archive, clip lines
  std::set<std::string> names;
  for (const fs::path& source : Sources(folder)) {
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    qv::tools::ExpandedGame game;
    std::string error;
    if (!qv::tools::ExpandGameSource(text.str(), source.filename().string(), game, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    std::string& list = lists[game.archive];
    for (const qv::tools::ClipLine& clip : game.clips) {
      if (!names.insert(Lower(game.archive + "/" + clip.name)).second) {
        std::fprintf(stderr, "%s: clip %s is named twice\n", source.string().c_str(),
                     clip.name.c_str());
        return false;
      }
      list += clip.name + "\t" + clip.words + "\n";
    }
    if (!WriteFile(data / game.file, game.pgn)) {
      std::fprintf(stderr, "%s: cannot write\n", (data / game.file).string().c_str());
      return false;
    }
  }
  for (const auto& [archive, list] : lists) {
    if (!WriteFile(clipFolder / (archive + ".txt"), list)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2)
    options[argv[i]] = argv[i + 1];
  const bool games = options.count("--games") != 0;
  if (argc % 2 == 0 || !options.count("--source") || !options.count("--out") ||
      !options.count("--clips") ||
      (games && (!options.count("--data") || !options.count("--game-clips")))) {
    std::fprintf(stderr,
                 "usage: %s --source <folder> --out <tutorials folder> --clips <list> "
                 "[--games <folder> --data <Data folder> --game-clips <folder>]\n",
                 argv[0]);
    return 2;
  }
  const std::vector<fs::path> sources = Sources(options["--source"]);

  std::string clipList;
  std::set<std::string> clipNames, files;
  for (const fs::path& source : sources) {
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    qv::tools::ExpandedTutorial tutorial;
    std::string error;
    if (!qv::tools::ExpandTutorialSource(text.str(), source.filename().string(), tutorial, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    for (const std::string& folder : tutorial.folders) {
      const fs::path file = fs::path(options["--out"]) / folder / (tutorial.title + ".TUT");
      if (!files.insert(Lower(file.string())).second) {
        std::fprintf(stderr, "%s: a second tutorial named %s\n", source.string().c_str(),
                     file.string().c_str());
        return 1;
      }
      if (!WriteFile(file, qv::tools::TutorialFileBytes(tutorial))) {
        std::fprintf(stderr, "%s: cannot write\n", file.string().c_str());
        return 1;
      }
    }
    for (const qv::tools::ClipLine& clip : tutorial.clips) {
      // The archive finds its items without regard to case.
      if (!clipNames.insert(Lower(clip.name)).second) {
        std::fprintf(stderr, "%s: clip %s is named twice\n", source.string().c_str(),
                     clip.name.c_str());
        return 1;
      }
      clipList += clip.name + "\t" + clip.words + "\n";
    }
  }
  if (!WriteFile(options["--clips"], clipList)) {
    std::fprintf(stderr, "%s: cannot write\n", options["--clips"].c_str());
    return 1;
  }
  return games && !ExpandGames(options["--games"], options["--data"], options["--game-clips"]);
}
