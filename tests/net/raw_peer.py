#!/usr/bin/env python3
"""An independent peer of the UDP mux layer, written from the wire format
alone: its own encoder and decoder of the 20-byte mux header and of stream
segments, and scenarios that send what a well-behaved peer never would.

A module of functions; run as a program it plays one scenario against a
layer on loopback:  raw_peer.py stream-survives <udp port> <listener channel>
"""
import socket
import struct
import sys
import time

HEADER = struct.Struct("<B3sHHIIHH")  # flags, "XMC", source, destination, sequence, ack, length, sum
HEADER_SIZE = 20
MAX_PAYLOAD = 8192
TAG = b"XMC"

OPEN, ACK, OPEN_REPLY, CLOSE, DATAGRAM = 1, 2, 3, 4, 0


def payload_sum(payload):
    """The 16-bit sum of the bytes taken as signed 8-bit values."""
    return sum(b - 256 if b > 127 else b for b in payload) & 0xFFFF


def encode(flags, source, destination, sequence=0, ack=0, payload=b"", spoil_sum=False, length=None):
    check = (payload_sum(payload) + (1 if spoil_sum else 0)) & 0xFFFF
    size = len(payload) if length is None else length
    return HEADER.pack(flags, TAG, source, destination, sequence, ack, size, check) + payload


def decode(datagram):
    """The header fields and payload, or None for bytes that are not a mux datagram."""
    if len(datagram) < HEADER_SIZE:
        return None
    flags, tag, source, destination, sequence, ack, length, check = HEADER.unpack_from(datagram)
    payload = datagram[HEADER_SIZE:]
    if tag != TAG or length > MAX_PAYLOAD or len(payload) != length or payload_sum(payload) != check:
        return None
    return {"flags": flags, "source": source, "destination": destination, "sequence": sequence,
            "ack": ack, "payload": payload}


def open_socket():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    sock.settimeout(0.05)
    return sock


def receive_all(sock, seconds):
    """Every mux datagram that arrives within the given time."""
    got = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            data, _ = sock.recvfrom(65536)
        except socket.timeout:
            continue
        segment = decode(data)
        if segment is not None:
            got.append(segment)
    return got


def handshake(sock, target, own_channel, listener_channel, first_sequence):
    """Opens a stream; returns the child's channel and its first sequence."""
    for _ in range(20):
        sock.sendto(encode(OPEN, own_channel, listener_channel, first_sequence), target)
        for segment in receive_all(sock, 0.2):
            if segment["flags"] == OPEN_REPLY and segment["ack"] == first_sequence:
                sock.sendto(encode(ACK, own_channel, segment["source"], 0, segment["sequence"]), target)
                return segment["source"], segment["sequence"]
    raise RuntimeError("no open reply")


def stream_survives(port, listener_channel):
    """Gapped, doubled, old, out-of-window, badly summed and malformed segments
    must leave the stream delivering m1, m2, m3 once and in order; the other
    end echoes them."""
    target = ("127.0.0.1", port)
    sock = open_socket()
    own = 4242
    first = 1000
    child, peer_sequence = handshake(sock, target, own, listener_channel, first)

    def data(sequence, payload, **options):
        sock.sendto(encode(ACK, own, child, sequence, peer_sequence, payload, **options), target)

    data(first + 3, b"m3")
    data(first + 1, b"m1", spoil_sum=True)
    data(first + 40, b"far beyond the window")
    data(first - 100, b"long gone")
    sock.sendto(encode(ACK, own, child, first + 1, 0, b"m1m1m", length=10), target)  # cut short
    sock.sendto(b"XMZ" + encode(ACK, own, child, first + 1, 0, b"m1")[3:], target)  # wrong tag
    sock.sendto(b"\x02XMC", target)  # shorter than a header
    sock.sendto(encode(ACK, own, child, first + 1, 0, b"x" * 9000, length=9000), target)  # too long
    data(first + 1, b"m1")
    data(first + 2, b"m2")
    data(first + 3, b"m3")

    echoes = []
    highest_ack = 0
    delivered = peer_sequence
    end = time.monotonic() + 10
    while time.monotonic() < end and (len(echoes) < 3 or highest_ack < first + 3):
        for segment in receive_all(sock, 0.1):
            if segment["flags"] == ACK:
                highest_ack = max(highest_ack, segment["ack"])
            if segment["flags"] == ACK and segment["payload"]:
                if segment["sequence"] == delivered + 1:
                    delivered = segment["sequence"]
                    echoes.append(segment["payload"])
                sock.sendto(encode(ACK, own, child, 0, delivered), target)
        if highest_ack < first + 3:
            data(first + 3, b"m3")
    sock.sendto(encode(CLOSE, own, child), target)
    problems = []
    if highest_ack != first + 3:
        problems.append("acknowledged up to %d, not %d" % (highest_ack, first + 3))
    if echoes != [b"m1", b"m2", b"m3"]:
        problems.append("echoes %r" % echoes)
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("stream survived")
    return 0 if not problems else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "stream-survives":
        return stream_survives(int(argv[2]), int(argv[3]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
