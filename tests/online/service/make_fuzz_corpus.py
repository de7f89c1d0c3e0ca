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

    # px_rudp: records {mode, u16 length, packet}; mode bit 0 seals for the
    # receiver, bit 1 goes to the host, bit 2 runs the clock (high nibble).
    def record(mode, packet):
        return bytes([mode]) + struct.pack("<H", len(packet)) + packet

    def nat_frame(kind, values):
        inner = [("s", str(v).encode()) if isinstance(v, int) else ("s", v) for v in values]
        body = [("s", str(kind).encode()), ("[", inner)]
        return px_codec.encode_frame(0, 221, 0, 2, 8, body, offset)

    hello = px_codec.rudp_encode(0, 0x3042, 0xFFFF, 0, px_codec.rudp_handshake(10, 1, 0x5151, 536), 0)
    token = nat_frame(2, [1, 123456789, 40000])
    result = nat_frame(3, [1, 2130706433, 17110])
    client = (record(1, hello)
              + record(1, px_codec.rudp_encode(0, 0x3040, 0, 0, token, 0))
              + record(1, px_codec.rudp_encode(0, 0x3044, 0xFFFF, 0, b"", 0))
              + record(0x35, px_codec.rudp_encode(0, 0x3040, 2, 0, result[:9], 0))
              + record(1, px_codec.rudp_encode(0, 0x3040, 1, 0, result, 0))
              + record(1, px_codec.rudp_encode(0, 0x3041, 3, 0, b"", 0)))
    write("px_rudp", "client_session", client)
    request = nat_frame(1, [1, b"alice", b"chess", b"0123456789abcdef0123456789abcdef"])
    host = (record(2, px_codec.rudp_encode(0, 0x3042, 0, 0, px_codec.rudp_handshake(10, 7, 0x4242, 536), 0))
            + record(3, px_codec.rudp_encode(1, 0x3040, 1, 0, request[10:], 0))
            + record(3, px_codec.rudp_encode(1, 0x3040, 0, 0, request[:10], 0))
            + record(3, px_codec.rudp_encode(1, 0x3044, 0xFFFF, 0, b"", 0))
            + record(0xF7, px_codec.rudp_encode(1, 0x3049, 0xFFFF, 0, b"", 0)))
    write("px_rudp", "host_session", host)
    write("px_rudp", "short_and_odd", record(0, b"\x01" * 11) + record(2, b"\x00" * 13) + record(1, b"\x40" * 15))
    def b(items):
        return px_codec.encode_body(items)

    def n(value):
        return ("s", str(value).encode())

    record = [n(1), ("s", b"Room"), n(1000), n(1), n(0), n(0), n(0), ("s", b"ada"), ("s", b"blitz"),
              ("s", b"chess"), ("b", b"\x01"), n(0), n(16), n(1), n(0), n(0), ("s", b"1.0"), ("s", b""),
              ("s", b""), ("s", b"")]
    member = [("s", b"bob"), n(0), ("s", b"10.0.0.2"), ("s", b""), ("b", b""), ("[", [n(1000)]), n(65535),
              n(0)]
    for name, data in (
            ("join_answer", b"\0\0" + b([n(38), ("[", [n(23), ("[", [n(1), ("s", b"Open play")])])])),
            ("join_failed", b"\0\0" + b([n(39), ("[", [n(24), ("[", [n(7), n(1000)])])])),
            ("link_address", b"\0\0" + b([n(38), ("[", [n(3), ("[", [n(1), ("s", b"127.0.0.1"), n(7700)])])])),
            ("server_login", b"\1\0" + b([n(210), ("[", [n(1)])])),
            ("announce", b"\0\0" + b([n(54), ("[", record)])),
            ("listing", b"\0\0" + b([n(53), ("[", [n(1), n(448), ("[", record), ("[", [("[", record)]),
                                                  ("[", [("[", member)])])])),
            ("results", b"\0\0" + b([n(71), ("[", [n(1), n(38), ("[", [("[", [("s", b"ada"), ("[", [n(1)])])])])])),
            ("pairs", b"\0\0" + b([n(106), ("[", [("s", b"ada"), ("[", [n(1), n(2)])])])),
            ("game_start", b"\0\0" + b([n(56), ("[", [n(1000), ("b", b"xy"), n(3), ("s", b"a"), ("s", b"b")])])),
            ("friend_update", b"\3\x4a" + b([("s", b"bob"), ("b", bytes(4)), ("s", b"mate"), ("b", bytes(4)),
                                                ("b", bytes(4)), ("s", b"here")])),
            ("peer_message", b"\3\x5a" + b([("s", b"bob"), ("[", [("b", b"\x02\0\0\0"), ("b", b"hi")])])),
            ("ignore_failed", b"\2\0" + b([("b", b"\x4f"), ("[", [("b", b"\x0e\0\0\0"), ("[", [("s", b"bob")])])]))):
        write("px_lobby", name, data)
    ladder = b([n(38), ("[", [n(1281), ("[", [n(1), ("[", [n(1), n(0), ("[", [("[", [("s", b"ALIAS"), ("s", b"s")]),
                                                                         ("[", [("s", b"RATING"), ("s", b"n")])]),
                                                       ("[", [("[", [("s", b"ada"), ("s", b"1500")])])])]),
                                n(1)])])
    write("px_modules", "ladder_table", ladder)

    def clan(code, located):
        return b([n(38), ("[", [n(code), ("[", [n(0), ("[", located)])])])

    entry = [("s", b"x"), n(1), n(42), n(53), n(86400), n(0), ("s", b"alpha"), ("s", b"beta"), n(9)]
    event = [("s", b"x"), n(73), n(27), n(3), n(4), n(5), ("s", b"six"), ("s", b"-"), n(8), ("s", b"nine"),
             ("s", b"ten"), ("s", b"11"), n(12), n(13), ("s", b"s14"), n(15), ("s", b"s16"), ("s", b"s17")]
    login = [n(7), n(1), ("s", b"-"), n(3), n(4), n(5), ("s", b"Knights"), ("s", b"KN"), ("s", b"1700000000")]
    write("px_modules", "clan_1801", clan(1801, [("[", entry)]))
    write("px_modules", "clan_1840", clan(1840, [("[", event)]))
    write("px_modules", "clan_1896", clan(1896, [("[", login)]))
    for name, items in (
            ("located", [n(38), ("[", [n(1), ("[", [("s", b"persistantdata"), n(0), n(0),
                                                    ("[", [("[", [n(4), ("s", b"127.0.0.1"), n(9)])])])])]),
            ("not_located", [n(39), ("[", [n(1), ("[", [n(55), ("s", b"ladderquery"), n(0), n(0)])])]),
            ("group_refused", [n(39), ("[", [n(2), ("[", [n(58), n(4)])])]),
            ("module_login", [n(38), ("[", [n(77), ("[", [n(4)])])]),
            ("module_failed", [n(200), ("[", [("s", b"clanservice"), n(0), n(0), n(55)])]),
            ("module_left", [n(201), ("[", [("s", b"ladderquery"), n(0), n(0)])]),
            ("clan_notice", [n(103), ("[", [n(0), ("s", b"clanservice"), n(0), n(0), ("[", [n(1801)])])])):
        write("px_modules", name, b(items))


if __name__ == "__main__":
    main()
