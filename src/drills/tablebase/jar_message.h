// The failure text of the archive library and its codec, one per thread; read
// back through JarLastMessage (jar_archive.h).
#pragma once

#include <string>

namespace qv::tb {

// Keeps the text (cut to 256 bytes) as the calling thread's last message.
void SetJarMessage(std::string text);

}  // namespace qv::tb
