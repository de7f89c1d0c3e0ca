#!/usr/bin/env python3
"""The library's RSA key records and PKCS #1 v1.5 blocks against oracles:
the 260- and 708-byte records read with Python's big integers, our
PublicEncrypt opened by `openssl pkeyutl -decrypt`, and `openssl pkeyutl
-encrypt` opened by our PrivateDecrypt.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

PROBE = None


def ask(process, *words):
    process.stdin.write(" ".join(words) + "\n")
    process.stdin.flush()
    return process.stdout.readline().split()


def number(data):
    return int.from_bytes(data, "big")


def read_public(record):
    return {"bits": int.from_bytes(record[0:4], "little"), "n": number(record[4:132]), "e": number(record[132:260])}


def read_private(record):
    fields = {"bits": int.from_bytes(record[0:4], "little")}
    pos = 4
    for name, size in (("n", 128), ("e", 128), ("d", 128), ("p", 64), ("q", 64), ("dp", 64), ("dq", 64),
                       ("qinv", 64)):
        fields[name] = number(record[pos:pos + size])
        pos += size
    return fields


class RsaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        answer = ask(cls.probe, "rsa-generate")
        assert answer[0] == "ok", answer
        cls.public_hex, cls.private_hex = answer[1], answer[2]
        cls.public = read_public(bytes.fromhex(cls.public_hex))
        cls.private = read_private(bytes.fromhex(cls.private_hex))
        k = cls.private
        numbers = rsa.RSAPrivateNumbers(k["p"], k["q"], k["d"], k["dp"], k["dq"], k["qinv"],
                                        rsa.RSAPublicNumbers(k["e"], k["n"]))
        key = numbers.private_key()
        cls.folder = tempfile.TemporaryDirectory()
        cls.private_pem = os.path.join(cls.folder.name, "private.pem")
        cls.public_pem = os.path.join(cls.folder.name, "public.pem")
        with open(cls.private_pem, "wb") as f:
            f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                      serialization.NoEncryption()))
        with open(cls.public_pem, "wb") as f:
            f.write(key.public_key().public_bytes(serialization.Encoding.PEM,
                                                  serialization.PublicFormat.SubjectPublicKeyInfo))

    @classmethod
    def tearDownClass(cls):
        cls.probe.stdin.close()
        cls.probe.wait(timeout=30)
        cls.folder.cleanup()

    def test_records_hold_a_consistent_1024_bit_key(self):
        p, k = self.public, self.private
        self.assertEqual(p["bits"], 1024)
        self.assertEqual(p["n"].bit_length(), 1024)
        self.assertEqual(p["e"], 65537)
        self.assertEqual((k["n"], k["e"]), (p["n"], p["e"]))
        self.assertEqual(k["p"] * k["q"], k["n"])
        self.assertGreater(k["p"], k["q"])
        phi = (k["p"] - 1) * (k["q"] - 1)
        self.assertEqual(k["d"], pow(k["e"], -1, phi))
        self.assertEqual(k["dp"], k["d"] % (k["p"] - 1))
        self.assertEqual(k["dq"], k["d"] % (k["q"] - 1))
        self.assertEqual(k["qinv"], pow(k["q"], -1, k["p"]))

    def test_our_public_encrypt_opens_with_openssl(self):
        message = bytes(range(16))
        answer = ask(self.probe, "rsa-encrypt", self.public_hex, message.hex())
        self.assertEqual(answer[0], "ok")
        block = bytes.fromhex(answer[1])
        self.assertEqual(len(block), 128)
        opened = subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", self.private_pem,
                                 "-pkeyopt", "rsa_padding_mode:pkcs1"],
                                input=block, capture_output=True, check=True).stdout
        self.assertEqual(opened, message)

    def test_openssl_encrypt_opens_with_our_private_decrypt(self):
        message = b"session key 1234"
        block = subprocess.run(["openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", self.public_pem,
                                "-pkeyopt", "rsa_padding_mode:pkcs1"],
                               input=message, capture_output=True, check=True).stdout
        self.assertEqual(ask(self.probe, "rsa-decrypt", self.private_hex, block.hex()), ["ok", message.hex()])
        damaged = bytearray(block)
        damaged[-1] ^= 1
        self.assertEqual(ask(self.probe, "rsa-decrypt", self.private_hex, bytes(damaged).hex()), ["refused"])

    def test_a_record_claiming_1025_bits_is_refused(self):
        record = bytearray(bytes.fromhex(self.public_hex))
        record[0:4] = (1025).to_bytes(4, "little")
        self.assertEqual(ask(self.probe, "rsa-encrypt", bytes(record).hex(), "00"), ["refused"])


def main():
    global PROBE
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args, rest = parser.parse_known_args()
    PROBE = args.probe
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
