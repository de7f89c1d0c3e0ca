#!/usr/bin/env python3
"""A router on loopback for the message connection's tests, speaking the
frames of px_codec.py. It prints "port <n> fingerprint <hex>" (the SHA-1 of
its own key record), serves one connection in the mode given, and ends when
the client goes or after 20 seconds.

Modes:
  answer       answers the client's step 1 with a session key sealed for the
               client's key (step 2), sending a plain CHAT first
  offer        answers the client's step 1 with its own 1024-bit key (step 1)
               and takes the client's sealed key (step 2)
  offer-wide   as offer, but its record claims 1025 bits
  long-step1   as offer, but the key binary is 261 bytes
  big-frame    sends a frame announcing 70 KB, then the 70 KB
  account      as answer, then answers the account requests (below)
In account mode: LOGIN succeeds for alice/secret with flag byte 1 and is
followed by a system page (181); other log-ins fail with error 7. PLAYERINFO
of "alice" answers seven texts, of "wide" a first text of 12 characters
(longer than it may be), of "bye" closes the connection. JOINWAITMODULE
answers 127.0.0.1 and port 5000; LOGINWAITMODULE and NEWUSERREQUEST succeed;
MODIFYUSER is answered twice; request 222 answers two texts, the first 600
characters long when the text asked is "long".
After a secure session it sends a secure CHAT "welcome" and echoes every
secure message it gets.
"""

import hashlib
import json
import os
import select
import socket
import struct
import sys
import time

from cryptography.hazmat.primitives.asymmetric import padding, rsa

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import px_codec  # noqa: E402

OFFSET = 0


def record_of(key, bits=1024):
    numbers = key.public_key().public_numbers()
    return struct.pack("<I", bits) + numbers.n.to_bytes(128, "big") + numbers.e.to_bytes(128, "big")


def exchange(step, binary):
    return [("s", str(step).encode()), ("[", [("s", b"1"), ("s", str(len(binary)).encode()), ("b", binary)])]


def send_list(conn, kind, ident, values, key=None):
    conn.sendall(px_codec.encode_frame(kind, ident, 0, 8, 2, values, OFFSET, key))


def read_frames(conn, buffer):
    data = conn.recv(65536)
    if not data:
        return None
    buffer += data
    frames = []
    while len(buffer) >= 6:
        length = int.from_bytes(buffer[0:3], "big")
        if len(buffer) < length:
            break
        frames.append(bytes(buffer[:length]))
        del buffer[:length]
    return frames


def raw_int(value):
    return ("b", struct.pack("<i", value))


def succeed(request, payload=None):
    values = [("b", bytes([request]))]
    if payload is not None:
        values.append(("[", payload))
    return (38, values)


def fail(request, error):
    return (39, [("b", bytes([request])), ("[", [raw_int(error)])])


def account_answers(got):
    ident, body = got["id"], got["body"]
    text = body[0][1] if body and body[0][0] == "s" else b""
    if ident == 102:
        if body[0][1] == b"alice" and body[1][1] == b"secret" and body[3] == ("b", b"\x01"):
            return [succeed(102), (181, [("s", b"3"), ("s", b"maintenance at noon")])]
        return [fail(102, 7)]
    if ident == 19:
        if text == b"bye":
            return None
        first = b"x" * 12 if text == b"wide" else b"id1"
        return [succeed(19, [("s", first)] + [("s", b"t%d" % i) for i in range(1, 7)])]
    if ident == 93:
        return [succeed(93, [("s", b"127.0.0.1"), raw_int(5000)])]
    if ident in (77, 1):
        return [succeed(ident)]
    if ident == 98:
        return [succeed(98), fail(98, 12)]
    if ident == 222:
        first = b"q" * 600 if text == b"long" else b"first"
        return [succeed(222, [("s", first), ("s", b"second")])]
    return []


def serve(conn, mode, own):
    buffer = bytearray()
    session = None
    deadline = time.time() + 20
    if mode == "big-frame":
        big = 70 * 1024
        conn.sendall(big.to_bytes(3, "big") + bytes([1 << 6, 4, 0, 0]) + bytes(big - 7))
    while time.time() < deadline:
        ready, _, _ = select.select([conn], [], [], 0.2)
        if not ready:
            continue
        frames = read_frames(conn, buffer)
        if frames is None:
            return
        for frame in frames:
            kind = frame[3] >> 6
            if kind == 2 and session:
                got = px_codec.decode_frame(frame, OFFSET, session)
                if got and mode != "account":
                    send_list(conn, 2, got["id"], got["body"], session)
            else:
                got = px_codec.decode_frame(frame, OFFSET, None)
            if got and mode == "account" and got["id"] != 219:
                answers = account_answers(got)
                if answers is None:
                    return
                for ident, values in answers:
                    send_list(conn, 0, ident, values)
                continue
            if kind == 2:
                continue
            if not got or got["id"] != 219:
                continue
            step = int(got["body"][0][1])
            binary = got["body"][1][1][2][1]
            if step == 1 and mode in ("answer", "account"):
                n = int.from_bytes(binary[4:132], "big")
                e = int.from_bytes(binary[132:260], "big")
                session = os.urandom(16)
                sealed = rsa.RSAPublicNumbers(e, n).public_key().encrypt(session, padding.PKCS1v15())
                if mode == "answer":
                    send_list(conn, 0, 24, [("s", b"early")])
                send_list(conn, 0, 219, exchange(2, sealed))
                if mode == "answer":
                    send_list(conn, 2, 24, [("s", b"welcome")], session)
            elif step == 1 and mode in ("offer", "offer-wide", "long-step1"):
                record = record_of(own, 1025 if mode == "offer-wide" else 1024)
                if mode == "long-step1":
                    record += b"\0"
                send_list(conn, 0, 219, exchange(1, record))
            elif step == 2 and mode == "offer":
                session = own.decrypt(binary, padding.PKCS1v15())
                send_list(conn, 2, 24, [("s", b"welcome")], session)


def main():
    global OFFSET
    mode, constants = sys.argv[1], sys.argv[2]
    with open(constants, encoding="utf-8") as f:
        OFFSET = json.load(f)["scrambler_offset"]
    own = rsa.generate_private_key(public_exponent=65537, key_size=1024)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("port %d fingerprint %s" % (listener.getsockname()[1], hashlib.sha1(record_of(own)).hexdigest()),
          flush=True)
    listener.settimeout(20)
    try:
        conn, _ = listener.accept()
    except socket.timeout:
        return
    with conn:
        serve(conn, mode, own)


if __name__ == "__main__":
    main()
