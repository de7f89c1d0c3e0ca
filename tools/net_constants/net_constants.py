#!/usr/bin/env python3
"""The shared constants of the LAN game frames, written once for every peer.

Every copy of the program must hold the same frame scrambler tables and the
same check-word constant, or no frame it sends will read at the other end.
They are obfuscation, nothing more: anyone with a copy of the program can read
them, so they protect no secret and must never be treated as a key. This
script derives them from a fixed seed text, so that the build makes the same
values on every machine, and writes them twice:

  --header FILE  the C++ header that src/net compiles in (the defaults of the
                 scrambler table, which [lan] keys of qv.ini may override);
  --json FILE    the same values for the Python test peer (tests/net).

The values:
  check        the 16-bit constant XORed into every frame's check word;
  key_a        four key tables of 37, 41, 47 and 53 bytes;
  key_b        four key tables of 43, 49, 51 and 55 bytes;
  permutation  the rule that makes the 1265 eight-place permutations: entry i
               is the permutation of rank (offset + i * stride) mod 8! in
               lexicographic order (the stride shares no factor with 8!);
  block_order  1265 indices into the permutation table, a shuffle of 0..1264.
"""

import argparse
import hashlib
import json
import math

SEED = b"Quorvane Tidewater LAN frame tables, first edition"
KEY_A_SIZES = (37, 41, 47, 53)
KEY_B_SIZES = (43, 49, 51, 55)
BLOCK_ORDER_SIZE = 1265
PERMUTATION_COUNT = math.factorial(8)


class ByteStream:
    """SHA-256 in counter mode over the seed: the same bytes on every machine."""

    def __init__(self, seed):
        self.seed = seed
        self.counter = 0
        self.pending = b""

    def take(self, count):
        while len(self.pending) < count:
            block = hashlib.sha256(self.seed + self.counter.to_bytes(4, "big")).digest()
            self.pending += block
            self.counter += 1
        out, self.pending = self.pending[:count], self.pending[count:]
        return out

    def below(self, limit):
        # Rejection sampling keeps the values even.
        span = 1 << 32
        bound = span - span % limit
        while True:
            value = int.from_bytes(self.take(4), "big")
            if value < bound:
                return value % limit


def make_constants():
    stream = ByteStream(SEED)
    check = int.from_bytes(stream.take(2), "big")
    key_a = [list(stream.take(size)) for size in KEY_A_SIZES]
    key_b = [list(stream.take(size)) for size in KEY_B_SIZES]
    while True:
        stride = stream.below(PERMUTATION_COUNT)
        if stride > 1 and math.gcd(stride, PERMUTATION_COUNT) == 1:
            break
    offset = stream.below(PERMUTATION_COUNT)
    order = list(range(BLOCK_ORDER_SIZE))
    for i in range(BLOCK_ORDER_SIZE - 1, 0, -1):
        j = stream.below(i + 1)
        order[i], order[j] = order[j], order[i]
    return {
        "check": check,
        "key_a": key_a,
        "key_b": key_b,
        "permutation": {"stride": stride, "offset": offset},
        "block_order": order,
    }


def byte_rows(values, indent, per_row=16):
    rows = []
    for start in range(0, len(values), per_row):
        rows.append(indent + ", ".join(str(v) for v in values[start:start + per_row]) + ",")
    return "\n".join(rows)


def write_header(path, c):
    lines = [
        "// Made by tools/net_constants/net_constants.py during the build; do not edit.",
        "// The default frame scrambler tables and check-word constant of the LAN game",
        "// library: obfuscation shared by every peer, not a secret.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace qv::net_defaults {",
        "",
        f"inline constexpr std::uint16_t kFrameCheck = {c['check']};",
        f"inline constexpr std::uint32_t kPermutationStride = {c['permutation']['stride']};",
        f"inline constexpr std::uint32_t kPermutationOffset = {c['permutation']['offset']};",
        "",
    ]
    for group, sizes in (("A", KEY_A_SIZES), ("B", KEY_B_SIZES)):
        for index, size in enumerate(sizes):
            table = c["key_" + group.lower()][index]
            lines.append(f"inline constexpr std::uint8_t kKey{group}{index + 1}[{size}] = {{")
            lines.append(byte_rows(table, "    "))
            lines.append("};")
    lines.append(f"inline constexpr std::uint16_t kBlockOrder[{BLOCK_ORDER_SIZE}] = {{")
    lines.append(byte_rows(c["block_order"], "    "))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace qv::net_defaults")
    lines.append("")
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
