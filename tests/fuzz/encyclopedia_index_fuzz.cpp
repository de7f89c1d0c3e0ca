// The encyclopedia's index files as a damaged or hostile folder may hold them.
// The bytes are at once "enctree.idx", "headers.dat", "topic.ids" and a topic
// list file: a search for words made of the first bytes walks the tree, reads
// the records of what it finds and writes its page; the list is read as the
// window reads it.
#include <sstream>
#include <string>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "reference/encyclopedia_index.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = FuzzText(data, size);
  const std::string folder = qv::FuzzTempFolder::Path() + "/Encyclopedia";
  qv::FuzzTempFolder::Write("Encyclopedia/enctree.idx", bytes);
  qv::FuzzTempFolder::Write("Encyclopedia/headers.dat", bytes);
  qv::FuzzTempFolder::Write("Encyclopedia/topic.ids", bytes);
  qv::FuzzTempFolder::Write("Encyclopedia/g/a/a.idx", bytes);

  // Words from the bytes: every prefix up to eight characters, so that a
  // tree's first levels are walked.
  std::string query;
  for (std::size_t n = 1; n <= 8 && n <= size; ++n)
    query += std::string(bytes.substr(0, n)) + " ";
  std::istringstream tree{std::string(bytes)};
  for (const std::string& word : qv::SplitEncyclopediaWords(query)) {
    const qv::SearchHits hits = qv::LookupIndexWord(word, tree, size);
    FuzzCheck(hits.size() * 4 <= size);
  }

  const qv::EncyclopediaFolders folders{folder, folder};
  qv::EncyclopediaSearch search(folders, qv::ReadTopicCounts(folders));
  FuzzCheck(!search.Search(query).empty());
  FuzzCheck(!search.Search("\x01\x02 a b c").empty());

  for (const qv::TopicListLine& line : qv::ReadTopicList(folder, "g\\a\\a"))
    FuzzCheck(line.text.size() <= 511);
  qv::EncyclopediaLink link;
  qv::ParseEncyclopediaLink(bytes, link);
  FuzzCheck(link.tab < 6 && link.item >= 0 && link.item < 26);
  return 0;
}
