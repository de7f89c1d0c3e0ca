#!/usr/bin/env python3
"""Writes the seed inputs of the qvservice_requests fuzz entry from the
independent encoder px_codec.py: one connection's byte stream per seed, with
requests of each kind (kind 2 under the entry's session key 1..16), and
chat lines enciphered with the chat stream key.

  make_fuzz_corpus.py --constants build/.../service_constants.json --out tests/fuzz/corpus
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "online",
                                "service"))
import px_codec  # noqa: E402

KEY = bytes(range(1, 17))


def s(text):
    return ("s", text.encode())


def lst(*values):
    return ("[", list(values))


def word(n):
    return ("b", n.to_bytes(4, "little"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--constants", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.constants, encoding="utf-8") as f:
        constants = json.load(f)
    offset = constants["scrambler_offset"]
    chat_key = bytes(constants["chat_key"])

    def chat(*lines):
        out = b""
        for line in lines:
            sealed = px_codec.bf_encrypt(chat_key, line.encode() + b"\r\n")
            out += len(sealed).to_bytes(2, "big") + sealed
        return out
    folder = os.path.join(args.out, "qvservice_requests")
    os.makedirs(folder, exist_ok=True)

    def plain(ident, body):
        return px_codec.encode_frame(0, ident, 0, 8, 2, body, offset=offset)

    def secure(ident, body):
        return px_codec.encode_frame(2, ident, 0, 8, 2, body, key=KEY)

    key_record = (1024).to_bytes(4, "little") + bytes(range(128)) + bytes(127) + b"\x03"
    seeds = {
        "exchange_and_alive": b"\x00" + plain(219, [s("1"), lst(s("1"), s("260"), ("b", key_record))])
        + plain(58, []),
        "login_secure": b"\x01" + secure(102, [s("ada"), s("pw"), s("0" * 32), ("b", b"\x01")]),
        "new_and_modify": b"\x03" + secure(1, [s("k"), s("ada"), s("pw"), s("a"), s("b"), s("c"), s("d")])
        + secure(98, [s(""), s(""), s("b"), s("c"), s("d"), s("e")]),
        "friends": b"\x01" + secure(78, [word(1), word(2)]) + secure(75, [s("bob"), s("mate"), word(7)])
        + secure(76, [s("bob")]) + secure(92, []),
        "module_lookup": b"\x01" + secure(204, [s("1"), lst(s("persistantdata"), s("0"), s("0"))])
        + secure(204, [s("2"), lst(s("1"))]),
        "proxy_and_data": b"\x00" + plain(102, [s("ada"), s("0" * 32)]) + plain(93, [])
        + plain(77, [s("0123456789abcd")])
        + plain(204, [s("1026"), s("1"), lst(s("profile"), s("0"), s("ada"), s("0"), s("PUBLIC"),
                                             ("b", b"abc"), s("3"))])
        + plain(204, [s("1025"), s("2"), lst(s("profile"), s("0"), s(""), s("0"), s("PUBLIC"))]),
        "ladder_queries": b"\x00"
        + plain(204, [s("1281"), s("1"), lst(s("1"), lst(s("1"), s("chess-ladder"), s("0"), s("1"),
                                                         lst(s("3"), lst(s("0"), s("10"))),
                                                         lst(lst(), lst(), lst())))])
        + plain(204, [s("1281"), s("2"), lst(s("1"), lst(s("2"), s("chess-ladder"), s("0"), s("1"),
                                                         lst(s("2"), lst(s("ada"), s("bob"))),
                                                         lst(lst(), lst(), lst())))])
        + plain(204, [s("1896"), s("4"), lst(s(""), s(""), s("ada"))])
        + plain(204, [s("1281"), s("3"), lst(s("1"), lst(s("3"), s("chess-ladder"), s("0"), s("1"),
                                                         lst(s("7"), lst(s("ada"), s("5"))),
                                                         lst(lst(), lst(), lst())))]),
        "chat_session": b"\x00" + chat("NICK alice", "USER alice 0 * :alice", "IAM abc",
                                        "JOIN #LobbyGrp1.2", "PRIVMSG #LobbyGrp1.2 :a%0%10%0%0%f%hi",
                                        "PING :1", "PART #LobbyGrp1.2"),
        "lobby": b"\x01" + secure(209, [s("21"), lst(s("chess|draughts"))])
        + secure(209, [s("3"), lst(s("1"))])
        + secure(210, [s("ada"), s("1"), s("10.0.0.2"), s("255.0.0.0"), s("0")])
        + secure(209, [s("23"), lst(s("1"), s(""), s("0"))])
        + secure(209, [s("12"), lst(s("1"), s("Room"), s("blitz"), s("5"), s("0"), s("0"), ("b", b""),
                                     s(""), s("1.0"), s(""), ("b", b"\x01\x02"))])
        + secure(209, [s("24"), lst(s("1000"), s(""), s("0"), s("1"), s("1.0"))])
        + secure(209, [s("9"), lst(s("1"), s("448"))])
        + secure(209, [s("42"), lst(("b", b"data"))])
        + secure(209, [s("8"), lst(s("1000"))]),
        "lobby_room_setup": b"\x01"
        + secure(209, [s("31"), lst(s("1000"), s("584"), s("16384"), s("7"), ("b", b"session"))])
        + secure(209, [s("33"), lst(s("1000"), ("b", b"session"), s("17110"), s("192.168.1.5"))])
        + secure(209, [s("15"), lst(s("1000"))]),
        # A rated game's ladder, both players' reports and the close.
        "match_results": b"\x01"
        + secure(209, [s("17"), lst(s("1000"), s("2"), s("0"))])
        + secure(209, [s("30"), lst(s("1"), s("0"), lst(s("ada"), s("1"), s("2"), s("3"), lst(s("2"), s("0"))),
                                     lst(s("bob"), s("1"), s("2"), s("3"), lst(s("0"), s("1"))))])
        + secure(209, [s("30"), lst(s("1"), s("0"), lst(s("ada"), s("1"), s("2"), s("3"), lst(s("1"), s("1"))),
                                     lst(s("bob"), s("1"), s("2"), s("3"), lst(s("1"), s("0"))))])
        + secure(209, [s("45"), lst(s("1000"))]),
        "pages_and_peers": b"\x00" + plain(79, [s("bob")]) + plain(84, [])
        + plain(88, [s("bob"), s("fancy a game?")])
        + plain(91, [s("bob"), lst(("b", b"\x03\x00\x00\x00"), ("b", b"xyz"))])
        + plain(91, [s("bob"), lst(("b", b"\x09\x00\x00\x00"), ("b", b"xyz"))]),
        # Datagrams for the relay: a probe and a line to one player, each led
        # by a session number.
        "relay_probe": b"\x00" + px_codec.encode_relay(237, 0x20, 0, b"\x00\x00\x00\x2a\x00"),
        "relay_datagram": b"\x00"
        + px_codec.encode_relay(3, 0x20, 5, b"\x12\x34\x56\x78\x07\x01\x02"),
        "relay_and_long_claim": b"\x00" + px_codec.encode_relay(4, 0, 1, b"\xef\x01")
        + plain(204, [s("1026"), s("1"), lst(s("p"), s("0"), s("ada"), s("0"), s("PUBLIC"),
                                             ("b", b"abc"), s("4"))]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
