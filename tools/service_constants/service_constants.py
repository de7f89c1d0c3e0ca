#!/usr/bin/env python3
"""The shared constants of the online-service client library, written once.

The service's peers must agree on a few values or they cannot read one
another: the keyless body scrambler's byte offset, the chat stream's cipher
key, the two login key texts the chat server's challenge is answered with
and the two decimal name keys. They are obfuscation, nothing more: every copy
of the program holds them, so they protect no secret and must never be
treated as one, nor written to a trace or a log. This script derives them
from a fixed seed text, so that every build makes the same values, and writes
them twice:

  --header FILE  the C++ header src/online/service compiles in (the defaults,
                 which a [service] section of qv.ini may override);
  --json FILE    the same values for the Python test peers
                 (tests/online/service).

The values:
  scrambler_offset  the 8-bit offset of the keyless scrambler's XOR;
  chat_key          the 16-byte key of the chat stream's cipher;
  login_key_a       a 36-character text over the 62 letters and digits;
  login_key_b       a 57-character text over the same symbols;
  name_key_a        a 74-digit decimal number (no leading zero);
  name_key_b        a 106-digit decimal number (no leading zero).
"""

import argparse
import hashlib
import json

SEED = b"Quorvane Tidewater service constants, first edition"
SYMBOLS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


class ByteStream:
    """SHA-256 in counter mode over the seed: the same bytes on every machine."""

    def __init__(self, seed):
        self.seed = seed
        self.counter = 0
        self.pending = b""

    def take(self, count):
        while len(self.pending) < count:
            self.pending += hashlib.sha256(self.seed + self.counter.to_bytes(4, "big")).digest()
            self.counter += 1
        out, self.pending = self.pending[:count], self.pending[count:]
        return out

    def below(self, limit):
        # Rejection sampling keeps the values even.
        while True:
            value = self.take(1)[0]
            if value < 256 - 256 % limit:
                return value % limit


def make_constants():
    stream = ByteStream(SEED)
    offset = 0
    while offset == 0:
        offset = stream.take(1)[0]
    chat_key = list(stream.take(16))
    login_a = "".join(SYMBOLS[stream.below(62)] for _ in range(36))
    login_b = "".join(SYMBOLS[stream.below(62)] for _ in range(57))

    def digits(count):
        first = str(1 + stream.below(9))
        return first + "".join(str(stream.below(10)) for _ in range(count - 1))

    return {
        "scrambler_offset": offset,
        "chat_key": chat_key,
        "login_key_a": login_a,
        "login_key_b": login_b,
        "name_key_a": digits(74),
        "name_key_b": digits(106),
    }


def write_header(path, c):
    key = ", ".join(str(v) for v in c["chat_key"])
    lines = [
        "// Made by tools/service_constants/service_constants.py during the build; do not edit.",
        "// The default shared constants of the online-service client library:",
        "// obfuscation every peer holds, not a secret.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace qv::service_defaults {",
        "",
        f"inline constexpr std::uint8_t kScramblerOffset = {c['scrambler_offset']};",
        f"inline constexpr std::uint8_t kChatKey[16] = {{{key}}};",
        f"inline constexpr char kLoginKeyA[] = \"{c['login_key_a']}\";",
        f"inline constexpr char kLoginKeyB[] = \"{c['login_key_b']}\";",
        f"inline constexpr char kNameKeyA[] = \"{c['name_key_a']}\";",
        f"inline constexpr char kNameKeyB[] = \"{c['name_key_b']}\";",
        "",
        "}  // namespace qv::service_defaults",
        "",
    ]
    write_if_changed(path, "\n".join(lines))


def write_if_changed(path, text):
    # An unchanged file keeps its time, so nothing that includes it rebuilds.
    try:
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--header")
    parser.add_argument("--json")
    args = parser.parse_args()
    constants = make_constants()
    if args.header:
        write_header(args.header, constants)
    if args.json:
        write_if_changed(args.json, json.dumps(constants, indent=1) + "\n")


if __name__ == "__main__":
    main()
