// pack_data: builds <base>.idx and <base>.dat from files (each item named by its
// file name), lists an archive, or extracts one item. --type and --second apply
// to the files that follow them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/data/data_archive.h"
#include "platform/native_path.h"

namespace {

// Returns 2 so that callers can return it directly; failures to read, pack or write give 1.
int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s <output base> [--type CODE] [--second N] <file>...\n"
               "       %s --list <base>\n"
               "       %s --extract <base> <item> <output file>\n",
               program, program, program);
  return 2;
}

// Reads the code from its lowest byte up, so 0x64636261 gives "abcd". Unprintable bytes become
// '?', which keeps tabs and line breaks out of the listing.
std::string TypeText(std::uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  std::string first = argv[1];
  if (first == "--list" || first == "--extract") {
    std::string base = argv[2];
    std::string error;
    qv::DataIndexHandle index = qv::datLoadFileIndex(base + ".idx", base + ".dat", &error);
    if (!index) {
      std::fprintf(stderr, "%s: %s\n", base.c_str(), error.c_str());
      return 1;
    }
    if (first == "--list") {
      for (const qv::DataArchiveEntry& e : index->entries) {
        std::printf("%s\t%u\t%s\t%u\n", e.name.c_str(), e.size, TypeText(e.type).c_str(),
                    e.secondLength);
      }
      return 0;
    }
    // Checked after the index is loaded, so an unreadable archive is reported before a wrong
    // argument count.
    if (argc != 5) return Usage(argv[0]);
    std::vector<std::uint8_t> bytes;
    qv::DataItemInfo info;
    if (!qv::datLoadItem(base + ".dat", argv[3], *index, bytes, info)) {
      std::fprintf(stderr, "%s: no readable item %s\n", base.c_str(), argv[3]);
      return 1;
    }
    if (!qv::WriteFileAtomic(argv[4], std::string(bytes.begin(), bytes.end()))) {
      std::fprintf(stderr, "%s: cannot write\n", argv[4]);
      return 1;
    }
    return 0;
  }

  std::vector<qv::DataArchiveItem> items;
  // Both values carry over from file to file: "--type ABCD a --second 5 b" gives a and b the type
  // ABCD, but only b the second value 5.
  std::uint32_t type = qv::TypeCode("0000");
  std::uint32_t second = 0;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--type" && i + 1 < argc) {
      std::string code = argv[++i];
      if (code.size() != 4) return Usage(argv[0]);
      type = qv::TypeCode(code);
    } else if (arg == "--second" && i + 1 < argc) {
      // Text that does not start with a number gives 0.
      second = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      qv::DataArchiveItem item;
      // Only the part after the last slash is kept, so x/a.png and y/a.png both become a.png.
      std::string::size_type slash = arg.find_last_of('/');
      item.name = slash == std::string::npos ? arg : arg.substr(slash + 1);
      if (!qv::ReadWholeFile(arg, item.bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", arg.c_str());
        return 1;
      }
      item.type = type;
      item.secondLength = second;
      items.push_back(std::move(item));
    }
  }
  std::string index, data, error;
  // Packing happens in memory once every input has been read, so a failure up to here leaves
  // existing archive files untouched.
  if (!qv::PackDataArchive(items, index, data, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The data goes first: if it cannot be written, || stops there and the old index is not
  // replaced.
  if (!qv::WriteFileAtomic(first + ".dat", data) || !qv::WriteFileAtomic(first + ".idx", index)) {
    std::fprintf(stderr, "%s: cannot write the archive\n", first.c_str());
    return 1;
  }
  return 0;
}
