#!/usr/bin/env python3
"""The library's bodies and frames against px_codec.py, both ways.

The library is driven through px_codec_probe (one request a line): what it
writes must be byte for byte what px_codec.py encodes from the same values,
and each side must read what the other wrote.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import px_codec  # noqa: E402

PROBE = None
OFFSET = 0
KEY = bytes(range(1, 17))


def hexof(data):
    return data.hex() if data else "-"


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


class Probe:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            # The library's own size diagnostics share the probe's output.
            if not line.startswith("On a lSize"):
                return line.split()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def tokens(values):
    out = []
    for tag, data in values:
        if tag == "[":
            out += ["["] + tokens(data) + ["]"]
        elif tag == "L":
            out.append("L%d" % data)
        else:
            out.append(tag + hexof(data))
    return out


def parse_tokens(words):
    stack = [[]]
    for w in words:
        if w == "[":
            stack.append([])
        elif w == "]":
            inner = stack.pop()
            stack[-1].append(("[", inner))
        elif w[0] == "L":
            stack[-1].append(("L", int(w[1:])))
        else:
            stack[-1].append((w[0], unhex(w[1:])))
    return stack[0]


def random_values(rng, depth=0):
    values = []
    for _ in range(rng.randrange(0, 5)):
        pick = rng.randrange(5 if depth < 3 else 3)
        if pick == 0:
            values.append(("s", bytes(rng.randrange(1, 256) for _ in range(rng.randrange(0, 12)))))
        elif pick == 1:
            values.append(("L", rng.randrange(-2 ** 31, 2 ** 31)))
        elif pick == 2:
            values.append(("b", bytes(rng.randrange(256) for _ in range(rng.randrange(0, 40)))))
        else:
            values.append(("[", random_values(rng, depth + 1)))
    return values


class CodecTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = Probe(PROBE)
        assert cls.probe.ask("key", KEY.hex()) == ["ok"]

    @classmethod
    def tearDownClass(cls):
        cls.probe.close()

    def test_golden_body(self):
        values = [("s", b"abc"), ("s", b"-5"), ("b", b""), ("[", [])]
        golden = b"sabc\0s-5\0b\0\0\0\0[]"
        self.assertEqual(px_codec.encode_body(values), golden)
        self.assertEqual(self.probe.ask("body-encode", *tokens(values)), ["ok", golden.hex()])
        self.assertEqual(parse_tokens(self.probe.ask("body-decode", golden.hex())[1:]), values)

    def test_random_bodies_both_ways(self):
        rng = random.Random(66)
        for _ in range(200):
            values = random_values(rng)
            ours = px_codec.encode_body(values)
            answer = self.probe.ask("body-encode", *tokens(values))
            self.assertEqual(answer, ["ok", hexof(ours)])
            answer = self.probe.ask("body-decode", hexof(ours))
            self.assertEqual(answer[0], "ok")
            self.assertEqual(parse_tokens(answer[1:]), values)

    def test_damaged_bodies_read_alike(self):
        rng = random.Random(7)
        for _ in range(200):
            data = bytearray(px_codec.encode_body(random_values(rng)))
            if data:
                del data[rng.randrange(len(data)):]
            ok, values = px_codec.decode_body(bytes(data))
            answer = self.probe.ask("body-decode", hexof(bytes(data)))
            self.assertEqual(answer[0], "ok" if ok else "fail", data.hex())
            self.assertEqual(parse_tokens(answer[1:]), values, data.hex())

    def test_list_and_secure_frames_both_ways(self):
        rng = random.Random(3)
        for kind in (0, 2):
            for _ in range(60):
                values = random_values(rng)
                ident, flags = rng.randrange(256), rng.choice([0, 0x20])
                first, second = rng.randrange(16), rng.randrange(16)
                ours = px_codec.encode_frame(kind, ident, flags, first, second, values, OFFSET, KEY)
                answer = self.probe.ask("frame-encode", kind, ident, flags, first, second, *tokens(values))
                self.assertEqual(answer, ["ok", ours.hex()])
                answer = self.probe.ask("frame-decode", ours.hex())
                self.assertEqual(answer[:6], ["ok", str(kind), str(ident), str(flags), str(first), str(second)])
                self.assertEqual(parse_tokens(answer[6:]), values)

    def test_relay_frames_both_ways(self):
        for player, payload in ((0x1234, b"\xf3\x01"), (-2, b""), (7, bytes(range(200)))):
            ours = px_codec.encode_relay(3, 0x20, player, payload)
            self.assertEqual(self.probe.ask("frame-encode", 1, 3, 0x20, player, hexof(payload)), ["ok", ours.hex()])
            self.assertEqual(self.probe.ask("frame-decode", ours.hex()),
                             ["ok", "1", "3", "32", str(player), hexof(payload)])

    def test_lengths_six_and_seven(self):
        six = px_codec.encode_frame(0, 58, 0, 8, 11, [], OFFSET, KEY)
        self.assertEqual(len(six), 6)
        self.assertEqual(self.probe.ask("frame-decode", six.hex()), ["ok", "0", "58", "0", "8", "11"])
        self.assertEqual(self.probe.ask("frame-decode", "0000064005" + "00"), ["refused"])
        self.assertEqual(self.probe.ask("frame-decode", "00000740050000"), ["ok", "1", "5", "0", "0", "-"])
        self.assertIsNone(px_codec.decode_frame(bytes.fromhex("000006400500")))

    def test_frames_past_the_cap_are_refused(self):
        payload = bytes(px_codec.MAX_FRAME - 7)
        at_cap = px_codec.encode_relay(1, 0, 0, payload)
        self.assertEqual(self.probe.ask("frame-decode", at_cap.hex())[0], "ok")
        past = px_codec.encode_relay(1, 0, 0, payload + b"\0")
        self.assertEqual(self.probe.ask("frame-decode", past.hex()), ["refused"])
        self.assertEqual(self.probe.ask("frame-encode", 1, 1, 0, 0, hexof(payload + b"\0")), ["fail"])

    def test_scrambler_and_cipher_read_what_the_other_wrote(self):
        values = [("s", b"hello"), ("[", [("b", b"\x00\x01")])]
        frame = px_codec.encode_frame(2, 9, 0, 4, 2, values, OFFSET, KEY)
        self.assertEqual(px_codec.decode_frame(frame, OFFSET, KEY)["body"], values)
        damaged = bytearray(frame)
        damaged[-2] ^= 0x08  # the trailer claims another length
        self.assertEqual(self.probe.ask("frame-decode", bytes(damaged).hex()), ["refused"])

    def test_rudp_checksum_is_the_internet_sum_with_the_check_value(self):
        # RFC 1071's example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2 read
        # big-endian; read little-endian the sum and its complement swap
        # bytes. The check value stands in the first word.
        example = bytes.fromhex("0001f203f4f5f6f7")
        self.assertEqual(px_codec.rudp_checksum(b"\xff\xff" + example[2:], 0x0100), 0x0D22)
        self.assertEqual(px_codec.rudp_checksum(b"\xff\xff" + example[2:], 0), 0x0E22)

    def test_rudp_packets_both_ways(self):
        rng = random.Random(181)
        flag_set = [0x3040, 0x3044, 0x3041, 0x3042, 0x3049]
        for _ in range(300):
            dest = rng.randrange(65536)
            flags = rng.choice(flag_set)
            seq = rng.choice([rng.randrange(20), 0xFFFF])
            ack = rng.randrange(20)
            check = rng.randrange(65536)
            payload = bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 7, 8, 536])))
            ours = px_codec.rudp_encode(dest, flags, seq, ack, payload, check)
            answer = self.probe.ask("rudp-make", dest, flags, seq, ack, check, hexof(payload))
            self.assertEqual(answer, ["ok", ours.hex()])
            answer = self.probe.ask("rudp-read", check, ours.hex())
            self.assertEqual(answer, ["ok", str(dest), str(flags), str(seq), str(ack),
                                      hexof(payload)])
            # Another receiver's check value does not pass, unless it sums alike.
            other = (check + 1 + rng.randrange(65535)) % 65536
            expected = px_codec.rudp_decode(ours, other)
            answer = self.probe.ask("rudp-read", other, ours.hex())
            self.assertEqual(answer[0] == "ok", expected is not None)

    def test_damaged_rudp_packets_read_alike(self):
        rng = random.Random(12)
        base = px_codec.rudp_encode(7, 0x3040, 3, 0, b"hello, router", 0x4242)
        cases = [base[:11], base[:-1], base + b"\0",
                 base[:6] + bytes([base[6] | 0x80]) + base[7:]]
        for _ in range(200):
            damaged = bytearray(base)
            damaged[rng.randrange(len(damaged))] ^= 1 << rng.randrange(8)
            cases.append(bytes(damaged))
        for packet in cases:
            expected = px_codec.rudp_decode(packet, 0x4242)
            answer = self.probe.ask("rudp-read", 0x4242, packet.hex())
            self.assertEqual(answer[0], "ok" if expected else "refused", packet.hex())
        self.assertIsNone(px_codec.rudp_decode(cases[0], 0x4242))
        self.assertIsNone(px_codec.rudp_decode(cases[3], 0x4242))

    def test_rudp_handshake_payload(self):
        data = px_codec.rudp_handshake(10, 513, 0xBEEF, 536)
        self.assertEqual(data.hex(), "0a000102efbe1802")
        self.assertEqual(self.probe.ask("rudp-handshake", data.hex()),
                         ["ok", "10", "513", str(0xBEEF), "536"])
        for bad in (data[:7], px_codec.rudp_handshake(0, 1, 1, 536),
                    px_codec.rudp_handshake(10, 1, 1, 0), px_codec.rudp_handshake(10, 1, 1, 5000)):
            self.assertEqual(self.probe.ask("rudp-handshake", bad.hex()), ["refused"])


def main():
    global PROBE, OFFSET
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--constants", required=True)
    args, rest = parser.parse_known_args()
    PROBE = args.probe
    with open(args.constants, encoding="utf-8") as f:
        OFFSET = json.load(f)["scrambler_offset"]
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
