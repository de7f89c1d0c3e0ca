// Builds the two files of a text table (NAME.CEL and NAME.STR, see
// text_tables.h) from our plain text source: lines "id key1 key2: text", where
// a repeated id and key pair adds a variant. docs/TEXT_TABLES.md describes the
// source format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct CompiledTextTable {
  std::string cel;
  std::string str;
};

// A voice clip the compiler asked for: the archive name of the clip and the
// words it speaks.
struct VoiceClip {
  std::string name;
  std::string text;
};

// False with a message naming the line when the source does not compile.
// With clips, every spoken fragment of the rows between "@spoken" and
// "@silent" lines gets a "{W:<clip>}" group in front of it and its clip is
// listed (once per clip, in order of first use).
bool CompileTextTableSource(std::string_view source, CompiledTextTable& out, std::string& error,
                            std::vector<VoiceClip>* clips = nullptr);

// The row with a clip group before each spoken fragment: every run of text
// outside brace groups, cut at "%s", that holds a letter or a digit. A clip
// is named "v" and eight hex digits of a hash of its words in lower case, so
// the same words share one clip; the clip's words are the run without its
// leading and trailing blanks. New clips are appended to clips.
std::string AddVoiceGroups(const std::string& row, std::vector<VoiceClip>& clips);

}  // namespace qv
