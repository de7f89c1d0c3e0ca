#!/usr/bin/env python3
"""Every byte form of the LAN library's frames and payloads against raw_peer.py.

The library is driven through net_frame_probe (one request a line): what it
builds must be byte for byte what raw_peer.py encodes from the same values,
and each side must read what the other wrote, with the same answer for frames
that do not read.
"""

import argparse
import os
import random
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raw_peer  # noqa: E402

PROBE = None
CONSTANTS = None


def hexof(data):
    return data.hex() if data else "-"


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


class Probe:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def field_words(name, values):
    """The values as probe words: texts and raw bytes in hex, flags as 0/1."""
    words = []
    for (kind, _), value in zip(raw_peer.PAYLOADS[name][2], values):
        if kind in (raw_peer.TEXT, raw_peer.RAW):
            words.append(hexof(value))
        elif kind == raw_peer.BOOL:
            words.append(1 if value else 0)
        else:
            words.append(value)
    return words


def parsed_values(name, words):
    values = []
    for (kind, _), word in zip(raw_peer.PAYLOADS[name][2], words):
        if kind in (raw_peer.TEXT, raw_peer.RAW):
            values.append(unhex(word))
        elif kind == raw_peer.BOOL:
            values.append(word == "1")
        else:
            values.append(int(word))
    return values


LONG = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
CASES = [
    ("register", [b"anna", False, b"pw", b"1.0", b"10.0.0.2", b"10.0.0.3", bytes(range(20)), 7]),
    ("register", [LONG, True, LONG, LONG, LONG, LONG, bytes([0xFF] * 20), 0xFFFFFFFF]),
    ("register_reply", [3, 8, 16, b"anna", b"friday club", True, False, b"a", b"b"]),
    ("register_reply", [65535, 0, 1, LONG, LONG + LONG, False, True, b"", b""]),
    ("new_player", [9, b"clara", True, b"1.2.3.4", b"5.6.7.8"]),
    ("player_left", [12]),
    ("new_master", [0x1234]),
    ("kick", [65535]),
    ("server_time_request", [5, 0xDEADBEEF]),
    ("server_time_reply", [5, 1000, 0x80000001]),
    ("udp_connect", []),
    ("server_ping", [1, 2]),
    ("disconnect", [10]),
    ("lock_session", [True]),
    ("session_info", [2, 3, b"q" * 600]),
    ("kick", [3]),
    ("player_data", [bytes(range(256)), bytes(range(64, 128))]),
    ("player_data_server", [7, bytes(range(255, -1, -1)), bytes(64)]),
    ("start_game", [False]),
    ("enable_master", [True, False]),
    ("udp_address", [4, 0xC0A80102, 17110, 0x0A000001, 18901]),
    ("udp_check", [6, 99, True]),
    ("udp_reply", [6, 0xFFFFFFFF, False]),
]
SIZES = {"register": 105, "register_reply": 92, "new_player": 51, "player_left": 2,
         "new_master": 2, "kick": 2, "server_time_request": 6, "server_time_reply": 10,
         "udp_connect": 0, "server_ping": 8, "disconnect": 1, "lock_session": 1,
         "session_info": 518, "player_data": 320, "player_data_server": 322, "start_game": 1,
         "enable_master": 2, "udp_address": 14, "udp_check": 7, "udp_reply": 7}


def results(count):
    return [(b"player%d" % i, [i, 10, 20 + i, 0xFFFFFFFF - i]) for i in range(count)]


def result_words(globals4, entries):
    words = list(globals4) + [len(entries)]
    for name, values in entries:
        words += [hexof(name)] + list(values)
    return words


class PayloadTest(unittest.TestCase):
    def setUp(self):
        self.assertEqual(PROBE.ask("own", 42), ["ok"])

    def test_builders_match_the_independent_encoder(self):
        for name, values in CASES:
            op, stream, _ = raw_peer.PAYLOADS[name]
            answer = PROBE.ask("make", name, *field_words(name, values))
            self.assertEqual(answer[0], "ok", name)
            self.assertEqual(answer[1:6], ["42", str(op), "9", "0", "1" if stream else "0"], name)
            ours = raw_peer.encode_payload(name, values)
            self.assertEqual(len(ours), SIZES[name], name)
            self.assertEqual(unhex(answer[6]), ours, name)
            self.assertEqual(raw_peer.decode_payload(name, ours), raw_peer.normalize(name, values))

    def test_parsers_read_the_independent_encoding(self):
        for name, values in CASES + [("server_flag", [True])]:
            payload = raw_peer.encode_payload(name, values)
            answer = PROBE.ask("parse", name, 9, hexof(payload))
            self.assertEqual(answer[0], "ok", name)
            self.assertEqual(parsed_values(name, answer[1:]), raw_peer.normalize(name, values),
                             name)
            if payload:
                short = PROBE.ask("parse", name, 9, hexof(payload[:-1]))
                self.assertEqual(short, ["fail"], name + " one byte short")
            self.assertEqual(PROBE.ask("parse", name, 1, hexof(payload)), ["fail"],
                             name + " with kind OTHERS")

    def test_game_results_both_ways(self):
        for count in (0, 1, 100):
            globals4 = [1, 2, 3, 0xFFFFFFFF]
            entries = results(count)
            answer = PROBE.ask("make", "game_result", *result_words(globals4, entries))
            self.assertEqual(answer[0], "ok")
            payload = raw_peer.encode_game_result(globals4, entries)
            self.assertEqual(len(payload), 18 + 32 * count)
            self.assertEqual(unhex(answer[6]), payload)
            parsed = PROBE.ask("parse", "game_result", 4, hexof(payload))
            self.assertEqual(parsed[1:], [str(w) for w in result_words(globals4, entries)])
        self.assertEqual(len(raw_peer.encode_game_result([0] * 4, results(100))), 3218)
        self.assertEqual(PROBE.ask("make", "game_result", *result_words([0] * 4, results(101))),
                         ["fail"])
        refused = [
            raw_peer.encode_game_result([0] * 4, results(101)),
            raw_peer.encode_game_result([0] * 4, results(3))[:-1],
            raw_peer.encode_game_result([0] * 4, results(3)) + b"\0",
            raw_peer.encode_game_result([0] * 4, results(3))[:16] + b"\x00\x04" +
            raw_peer.encode_game_result([0] * 4, results(3))[18:],
            bytes(17),
        ]
        for payload in refused:
            self.assertEqual(PROBE.ask("parse", "game_result", 9, hexof(payload)), ["fail"])
            self.assertIsNone(raw_peer.decode_game_result(payload))

    def test_server_text_length_byte(self):
        for length_byte, size in ((5, 7), (255, 252), (5, 8), (0, 2), (255, 257)):
            payload = bytes([length_byte]) + b"t" * (size - 2) + b"\0"
            ours = raw_peer.decode_server_text(payload)
            answer = PROBE.ask("parse", "server_text", 3, hexof(payload))
            if ours is None:
                self.assertEqual(answer, ["fail"], (length_byte, size))
            else:
                self.assertEqual(unhex(answer[1]), ours, (length_byte, size))


class FrameTest(unittest.TestCase):
    def setUp(self):
        self.rng = random.Random(1216)
        for name in ("ps", "pr", "pd"):
            PROBE.ask("reset", name)

    def payload(self, size):
        return bytes(self.rng.randrange(256) for _ in range(size))

    def test_stream_frames_both_ways(self):
        sizes = [0, 1, 7, 8, 9, 15, 16, 105, 518, 3218, 4084]
        into = raw_peer.Scrambler(CONSTANTS)
        out = raw_peer.Scrambler(CONSTANTS)
        for size in sizes:
            payload = self.payload(size)
            answer = PROBE.ask("write", "ps", 1, 17, 100, 3, 5, hexof(payload))
            self.assertEqual(answer[0], "ok")
            frame = unhex(answer[1])
            code, fields = raw_peer.decode_frame(CONSTANTS, into, frame, True)
            self.assertEqual(code, size + 12)
            self.assertEqual((fields["sender"], fields["op"], fields["kind"], fields["target"]),
                             (17, 100, 3, 5))
            self.assertTrue(fields["stream"])
            self.assertEqual(fields["payload"], payload)
            ours = raw_peer.encode_frame(CONSTANTS, out, 17, 100, 3, 5, payload, True,
                                         fields["random"])
            self.assertEqual(ours, frame, size)
        # And the library reads a stream the peer wrote.
        writer = raw_peer.Scrambler(CONSTANTS)
        for size in sizes:
            payload = self.payload(size)
            frame = raw_peer.encode_frame(CONSTANTS, writer, 2, 250, 9, 0, payload, True, size)
            answer = PROBE.ask("read", "pr", 1, hexof(frame))
            self.assertEqual(answer[:6], [str(len(frame)), "2", "250", "9", "0", "1"])
            self.assertEqual(unhex(answer[6]), payload)

    def test_datagrams_both_ways_in_any_order(self):
        peer = raw_peer.Scrambler(CONSTANTS)
        frames = []
        for size in (0, 6, 10, 64):
            payload = self.payload(size)
            answer = PROBE.ask("write", "pd", 0, 4, 240, 9, 0, hexof(payload))
            frames.append((unhex(answer[1]), payload))
        for frame, payload in reversed(frames):
            code, fields = raw_peer.decode_frame(CONSTANTS, peer, frame, False)
            self.assertEqual(code, len(frame))
            self.assertFalse(fields["stream"])
            self.assertEqual(fields["payload"], payload)
            self.assertEqual(raw_peer.encode_frame(CONSTANTS, peer, 4, 240, 9, 0, payload, False,
                                                   fields["random"]), frame)
        ours = [raw_peer.encode_frame(CONSTANTS, peer, 8, 211, 9, 0, self.payload(7), False, 1)
                for _ in range(3)]
        for frame in reversed(ours):
            answer = PROBE.ask("read", "pd", 0, hexof(frame))
            self.assertEqual(answer[:6], [str(len(frame)), "8", "211", "9", "0", "0"])

    def test_refused_frames_get_the_same_answer_on_both_sides(self):
        def crafted(target_byte, payload=b"", length=None, random_value=0x1234):
            size = 12 + len(payload)
            frame = bytearray(raw_peer.struct.pack(">HHHHBBH", size, 0, random_value, 3, 5,
                                                   target_byte, 0) + payload)
            raw_peer.struct.pack_into(">H", frame, 2, raw_peer.word_sum(frame) ^ CONSTANTS.check)
            if length is not None:
                raw_peer.struct.pack_into(">H", frame, 0, length)
            scrambled = raw_peer.Scrambler(CONSTANTS).scramble(frame[2:], 1)
            return bytes(frame[:2]) + scrambled

        cases = [crafted(0x05), crafted(0x35, b"xyz"), crafted(0x13), crafted(0x23),
                 crafted(0x83), crafted(0x0A), crafted(0x3F), crafted(0x05, length=11),
                 crafted(0x05, b"\0" * 4988, length=5000), crafted(0x05, b"ab")[:11],
                 crafted(0x05, b"abc")[:14]]
        base = crafted(0x05, self.payload(21))
        for i in range(2, len(base)):
            for bit in range(8):
                flipped = bytearray(base)
                flipped[i] ^= 1 << bit
                cases.append(bytes(flipped))
        for frame in cases:
            ours, _ = raw_peer.decode_frame(CONSTANTS, raw_peer.Scrambler(CONSTANTS), frame, False)
            answer = PROBE.ask("read", "pd", 0, hexof(frame))
            self.assertEqual(int(answer[0]), ours, frame.hex())

    def test_the_peer_talks_over_sockets(self):
        client, server = raw_peer.loopback_stream_pair(CONSTANTS)
        try:
            for size in (0, 50, 4084):
                client.send(100, 5, 0, bytes(size), random=size)
            for size in (0, 50, 4084):
                self.assertEqual(len(server.receive()["payload"]), size)
        finally:
            client.sock.close()
            server.sock.close()


def lobby_session(players, spectators, started=True):
    table = [(b"P%d" % i, b"10.0.0.9", bytes((i + k) & 255 for k in range(256)), i >= players)
             for i in range(players + spectators)]
    return {"name": b"Friday blitz", "host": b"10.0.0.7", "port": 18900, "changes": 9,
            "master": b"Ann", "max_players": 100, "max_spectators": 20, "password": True,
            "locked": False, "created": 1000, "start": 1500 if started else 0,
            "version": b"1.0", "info": b"five minutes", "table": table}


class LobbyBodyTest(unittest.TestCase):
    def test_session_bodies_both_ways(self):
        now = 2000
        for players, spectators, started in ((3, 1, True), (15, 5, True), (0, 0, False)):
            session = lobby_session(players, spectators, started)
            ours = raw_peer.encode_session_body(session, now)
            self.assertEqual(len(ours), raw_peer.SESSION_BODY)
            answer = PROBE.ask("session_body", now, hexof(ours))
            self.assertEqual(int(answer[0]), 257 + 305 * (players + spectators))
            # Written back is what a receiver knows: the entries carried, counted.
            known = raw_peer.decode_session_body(ours, now)
            self.assertEqual(unhex(answer[1]), raw_peer.encode_session_body(known, now))
            if players + spectators <= 15:
                self.assertEqual(unhex(answer[1]), ours, (players, spectators))
            back = raw_peer.decode_session_body(unhex(answer[1]), now)
            carried = session["table"][:16]
            if len(carried) == 16:  # the 16th entry travels without its data
                carried[15] = carried[15][:2] + (bytes(256), carried[15][3])
            self.assertEqual(back["table"], carried)
            self.assertEqual(back["start"], session["start"])
        crowded = bytearray(raw_peer.encode_session_body(lobby_session(1, 0), now))
        crowded[78:86] = (60).to_bytes(4, "big") + (41).to_bytes(4, "big")
        self.assertEqual(PROBE.ask("session_body", now, hexof(bytes(crowded)))[0], "-3")
        self.assertIsNone(raw_peer.decode_session_body(bytes(crowded), now))
        self.assertEqual(PROBE.ask("session_body", now, hexof(ours[:-1]))[0], "-2")

    def test_player_bodies_both_ways(self):
        ours = raw_peer.encode_player_body(b"Cleo", 0x01020304, bytes(range(256)))
        self.assertEqual(len(ours), raw_peer.PLAYER_BODY)
        answer = PROBE.ask("player_body", hexof(ours))
        self.assertEqual(answer[0], "286")
        self.assertEqual(unhex(answer[1]), ours)
        self.assertEqual(raw_peer.decode_player_body(unhex(answer[1])),
                         (b"Cleo", 0x01020304, bytes(range(256))))
        self.assertEqual(PROBE.ask("player_body", hexof(ours[:-1]))[0], "-2")


def main():
    global PROBE, CONSTANTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--constants", required=True)
    args, rest = parser.parse_known_args()
    CONSTANTS = raw_peer.load_constants(args.constants)
    PROBE = Probe(args.probe)
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=1)
    finally:
        PROBE.close()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
