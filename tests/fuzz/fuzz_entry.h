// One fuzz entry per reader of outside bytes. Each entry file defines FuzzOne,
// which hands the bytes to the real reader exactly as a file, a paste, a peer
// or an engine would, and returns 0. The same file is built twice: with
// replay_main.cpp into a program that ctest runs over the reader's corpus in
// tests/fuzz/corpus/<reader>/ (every input ever found stays there), and by
// scripts/fuzz with libfuzzer_main.cpp into a libFuzzer campaign.
//
// An entry asserts nothing of the reader's answers beyond what must hold for
// any input (FuzzCheck): the sanitizers catch reads past the end, overflow
// and leaks; the campaign catches hangs and runaway memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

int FuzzOne(const std::uint8_t* data, std::size_t size);

// The bytes as text, for readers that take text.
inline std::string_view FuzzText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A property every answer of the reader must have; a broken one ends the run
// like a sanitizer finding, so the campaign keeps the input.
#define FuzzCheck(condition)                                                                 \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: FuzzCheck(%s) failed\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)
