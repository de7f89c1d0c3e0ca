#!/usr/bin/env python3
"""Writes the seed inputs of the px_frame and px_secure fuzz entries from
px_codec.py: frames of the three kinds (kind 2 under the entry's session key
1..16) and key-exchange bodies with a freshly made 1024-bit key.

  make_fuzz_corpus.py --constants build/.../service_constants.json --out tests/fuzz/corpus
"""

import argparse
import json
import os
import struct
import sys

from cryptography.hazmat.primitives.asymmetric import rsa

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import px_codec  # noqa: E402

KEY = bytes(range(1, 17))


def exchange(step, binary):
    return px_codec.encode_body([("s", str(step).encode()),
                                 ("[", [("s", b"1"), ("s", str(len(binary)).encode()), ("b", binary)])])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--constants", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.constants, encoding="utf-8") as f:
        offset = json.load(f)["scrambler_offset"]

    def write(entry, name, data):
        folder = os.path.join(args.out, entry)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

    body = [("s", b"abc"), ("s", b"-5"), ("b", b""), ("[", [("s", b"x"), ("L", 258)])]
    k0 = px_codec.encode_frame(0, 209, 0x20, 4, 2, body, offset, KEY)
    k2 = px_codec.encode_frame(2, 102, 0, 8, 2, [("s", b"alice"), ("s", b"pw")], offset, KEY)
    k1 = px_codec.encode_relay(3, 0x20, 0x1234, bytes([243, 1, 2]))
    answer = px_codec.encode_frame(0, 38, 0, 8, 11, [("b", bytes([102])), ("[", [("s", b"ok")])], offset, KEY)
    inner = ("[", [("s", b"12"), ("[", [("s", b"no")])])
    lobby = px_codec.encode_frame(0, 209, 0, 0, 0, [("s", b"bob"), ("[", [("s", b"39"), inner])], offset, KEY)
    for name, data in (("list_kind0", k0), ("secure_kind2", k2), ("relay_kind1", k1), ("answer_success", answer),
                       ("lobby_named", lobby), ("three_frames", k0 + k1 + k2),
                       ("header_only", bytes([0, 0, 6, 0, 58, 0x8B])), ("relay_empty", bytes([0, 0, 7, 0x40, 5, 0, 0]))):
        write("px_frame", name, data)

    own = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    numbers = own.public_key().public_numbers()
    record = struct.pack("<I", 1024) + numbers.n.to_bytes(128, "big") + numbers.e.to_bytes(128, "big")
    for name, data in (("step1_key", b"\0" + exchange(1, record)), ("step1_pinned", b"\1" + exchange(1, record)),
                       ("step2_block", b"\0" + exchange(2, os.urandom(128))),
                       ("step2_pinned", b"\1" + exchange(2, os.urandom(128))),
                       ("step3", b"\0" + px_codec.encode_body([("s", b"3")])),
                       ("step1_long", b"\0" + exchange(1, record + b"\0")),
                       ("blowfish_blocks", b"\0" + bytes(16) + bytes([16, 0]))):
        write("px_secure", name, data)


if __name__ == "__main__":
    main()
