#!/usr/bin/env python3
"""An independent LAN game peer for tests: frames and op payloads made and
read without the program's code, over Python's socket module.

It shares nothing with src/net but the constants the build writes as JSON
(tools/net_constants): its scrambler, check word, frame layout and payload
layouts are written here from the wire description alone, so that a test
comparing the two catches a misreading on either side.

Frames (all multi-byte header fields big-endian):
  0 length L (12..4096), 2 check word, 4 random value, 6 sender id, 8 op,
  9 target byte (kind in the low nibble; 0x30 set for a datagram),
  10 target id, 12 payload.
Check word: the 16-bit sum of the frame read as little-endian 16-bit words
(check field 0; an odd last byte on its own) XOR the shared constant.
Bytes 2..L-1 are then scrambled: mode 0 on a stream (stateful per
direction), mode 1 for datagrams (stateless).

The UDP mux below the frames (the second half of this module), also written
from the wire format alone: its own encoder and decoder of the 20-byte mux
header and of stream segments, and scenarios that send what a well-behaved
peer never would.

A module of functions; run as a program it plays one scenario against a
layer on loopback:  raw_peer.py stream-survives <udp port> <listener channel>
or against a game server:  raw_peer.py udpconnect-elsewhere <udp port> <constants json>
or against a session publisher:  raw_peer.py seek-flood <udp port> <host ip> <sessions>
or as a member of a lobby:  raw_peer.py lobby-hostile <constants json>
"""

import itertools
import json
import socket
import struct
import sys
import time

HEADER_SIZE = 12
MAX_PAYLOAD = 4084
MAX_FRAME = HEADER_SIZE + MAX_PAYLOAD
KEY_A_SIZES = (37, 41, 47, 53)
KEY_B_SIZES = (43, 49, 51, 55)
BLOCK_COUNT = 1265
GAMESYS = 9

# Read's answers besides the frame length.
NEED_MORE = 0
NO_INPUT = -1
TOO_LONG = -3
BAD_KIND = -4
BAD_CHECK = -5
TOO_SHORT = -6


class Constants:
    """The shared tables, with the permutations made from their rule."""

    def __init__(self, data):
        self.check = data["check"]
        self.key_a = [bytes(table) for table in data["key_a"]]
        self.key_b = [bytes(table) for table in data["key_b"]]
        if [len(t) for t in self.key_a] != list(KEY_A_SIZES):
            raise ValueError("key table A sizes")
        if [len(t) for t in self.key_b] != list(KEY_B_SIZES):
            raise ValueError("key table B sizes")
        stride = data["permutation"]["stride"]
        offset = data["permutation"]["offset"]
        # itertools gives the 8! permutations in lexicographic order.
        every = list(itertools.permutations(range(8)))
        self.permutations = [every[(offset + i * stride) % len(every)] for i in range(BLOCK_COUNT)]
        self.block_order = list(data["block_order"])

    def block_permutation(self, position):
        index = self.block_order[position] if 0 <= position < len(self.block_order) else 0
        if not 0 <= index < BLOCK_COUNT:
            index = 0
        return self.permutations[index]


def load_constants(path):
    with open(path, encoding="utf-8") as source:
        return Constants(json.load(source))


def _chain(data):
    for i in range(1, len(data)):
        data[i] ^= data[i - 1]
    kept = data[-1] & 0x0F
    for i in range(len(data) - 1, 0, -1):
        data[i] = (data[i] & 0xF0) | (data[i - 1] & 0x0F)
    data[0] = (data[0] & 0xF0) | kept


def _unchain(data):
    kept = data[0] & 0x0F
    for i in range(len(data) - 1):
        data[i] = (data[i] & 0xF0) | (data[i + 1] & 0x0F)
    data[-1] = (data[-1] & 0xF0) | kept
    for i in range(len(data) - 1, 0, -1):
        data[i] ^= data[i - 1]


class Scrambler:
    """One scrambler state: one per direction of a stream, one for datagrams."""

    def __init__(self, constants):
        self.c = constants
        self.reset()

    def reset(self):
        self.a = [0, 0, 0, 0]
        self.b = [0, 0, 0, 0]
        self.order = 0

    def _xor(self, data, with_b):
        for i in range(len(data)):
            mask = 0
            for t in range(4):
                mask ^= self.c.key_a[t][self.a[t]]
                self.a[t] = (self.a[t] + 1) % KEY_A_SIZES[t]
                if with_b:
                    mask ^= self.c.key_b[t][self.b[t]]
                    self.b[t] = (self.b[t] + 1) % KEY_B_SIZES[t]
            data[i] ^= mask

    def _permute(self, data, inverse):
        for start in range(0, len(data), 8):
            p = self.c.block_permutation(self.order)
            self.order = (self.order + 1) % BLOCK_COUNT
            block = data[start:start + 8]
            m = len(block)
            out = bytearray(m)
            places = [place for place in p if place < m]  # all eight for a full block
            for k, place in enumerate(places):
                if inverse:
                    out[k] = block[place]
                else:
                    out[place] = block[k]
            data[start:start + m] = out

    def scramble(self, data, mode):
        data = bytearray(data)
        if not data:
            return bytes(data)
        if mode == 0:
            _chain(data)
            self._permute(data, False)
            self._xor(data, True)
        else:
            saved = list(self.a)
            _chain(data)
            self._xor(data, False)
            self.a = saved
        return bytes(data)

    def unscramble(self, data, mode):
        data = bytearray(data)
        if not data:
            return bytes(data)
        if mode == 0:
            self._xor(data, True)
            self._permute(data, True)
            _unchain(data)
        else:
            saved = list(self.a)
            self._xor(data, False)
            _unchain(data)
            self.a = saved
        return bytes(data)


def word_sum(frame):
    total = 0
    for i in range(0, len(frame) - 1, 2):
        total += frame[i] | (frame[i + 1] << 8)
    if len(frame) % 2:
        total += frame[-1]
    return total & 0xFFFF


def encode_frame(constants, scrambler, sender, op, kind, target, payload, stream, random=0):
    """The bytes of one frame; stream picks scrambler mode 0, else mode 1."""
    if len(payload) > MAX_PAYLOAD:
        raise ValueError("payload too long")
    length = HEADER_SIZE + len(payload)
    target_byte = (kind & 0x0F) | (0 if stream else 0x30)
    frame = bytearray(struct.pack(">HHHHBBH", length, 0, random & 0xFFFF, sender, op,
                                  target_byte, target) + bytes(payload))
    struct.pack_into(">H", frame, 2, word_sum(frame) ^ constants.check)
    return bytes(frame[:2]) + scrambler.scramble(frame[2:], 0 if stream else 1)


def decode_frame(constants, scrambler, data, stream):
    """(answer, fields): answer is the frame length, 0 for more bytes, or a
    negative code; fields a dict for a frame that reads, else None."""
    if data is None:
        return NO_INPUT, None
    if len(data) < HEADER_SIZE:
        return NEED_MORE, None
    length = struct.unpack_from(">H", data, 0)[0]
    if len(data) < length:
        return NEED_MORE, None
    if length > MAX_FRAME:
        return TOO_LONG, None
    if length < HEADER_SIZE:
        return TOO_SHORT, None
    frame = bytearray(data[:2]) + scrambler.unscramble(data[2:length], 0 if stream else 1)
    check = struct.unpack_from(">H", frame, 2)[0]
    struct.pack_into(">H", frame, 2, 0)
    if word_sum(frame) ^ constants.check != check:
        return BAD_CHECK, None
    _, _, random, sender, op, target_byte, target = struct.unpack_from(">HHHHBBH", frame, 0)
    kind = target_byte & 0x0F
    if kind > 9:
        return BAD_KIND, None
    path = target_byte & 0x30
    if target_byte & 0xC0 or path not in (0, 0x30):
        return BAD_CHECK, None
    return length, {
        "random": random,
        "sender": sender,
        "op": op,
        "kind": kind,
        "target": target,
        "stream": path == 0,
        "payload": bytes(frame[HEADER_SIZE:length]),
    }


# Payload layouts of the library's own ops: (name, op, on the stream, fields);
# a field is (type, width) with texts zero-filled and integers big-endian.
TEXT, BOOL, BYTE, U16, U32, RAW = "text", "bool", "byte", "u16", "u32", "bytes"
PAYLOADS = {
    "register": (250, True, [(TEXT, 16), (BOOL, 1), (TEXT, 16), (TEXT, 16), (TEXT, 16),
                             (TEXT, 16), (RAW, 20), (U32, 4)]),
    "register_reply": (250, True, [(U16, 2), (U32, 4), (U32, 4), (TEXT, 16), (TEXT, 32),
                                   (BOOL, 1), (BOOL, 1), (TEXT, 16), (TEXT, 16)]),
    "new_player": (243, True, [(U16, 2), (TEXT, 16), (BOOL, 1), (TEXT, 16), (TEXT, 16)]),
    "player_left": (242, True, [(U16, 2)]),
    "new_master": (241, True, [(U16, 2)]),
    "server_time_request": (240, False, [(U16, 2), (U32, 4)]),
    "server_time_reply": (240, False, [(U16, 2), (U32, 4), (U32, 4)]),
    "udp_connect": (237, False, []),
    "server_ping": (221, True, [(U32, 4), (U32, 4)]),
    "disconnect": (220, True, [(BYTE, 1)]),
    "lock_session": (219, True, [(BOOL, 1)]),
    "session_info": (218, True, [(U16, 2), (U32, 4), (TEXT, 512)]),
    "kick": (217, True, [(U16, 2)]),
    "player_data": (216, True, [(RAW, 256), (RAW, 64)]),
    "player_data_server": (216, True, [(U16, 2), (RAW, 256), (RAW, 64)]),
    "start_game": (215, True, [(BOOL, 1)]),
    "enable_master": (213, True, [(BOOL, 1), (BOOL, 1)]),
    "udp_address": (212, True, [(U16, 2), (U32, 4), (U16, 2), (U32, 4), (U16, 2)]),
    "udp_check": (211, False, [(U16, 2), (U32, 4), (BOOL, 1)]),
    "udp_reply": (210, False, [(U16, 2), (U32, 4), (BOOL, 1)]),
    "server_flag": (206, True, [(BOOL, 1)]),
}
GAME_RESULT_OP = 207
SERVER_TEXT_OP = 214
MAX_RESULTS = 100


def _put(field, value):
    kind, width = field
    if kind == TEXT:
        text = bytes(value).split(b"\0")[0][:width - 1]
        return text + bytes(width - len(text))
    if kind == RAW:
        if len(value) != width:
            raise ValueError("raw field width")
        return bytes(value)
    if kind == BOOL:
        return bytes([1 if value else 0])
    if kind == BYTE:
        return bytes([value & 0xFF])
    return value.to_bytes(width, "big")


def _get(field, data, at):
    kind, width = field
    if at + width > len(data):
        raise ValueError("payload runs out")
    chunk = data[at:at + width]
    if kind == TEXT:
        return chunk[:width - 1].split(b"\0")[0]
    if kind == RAW:
        return bytes(chunk)
    if kind == BOOL:
        return chunk[0] != 0
    if kind == BYTE:
        return chunk[0]
    return int.from_bytes(chunk, "big")


def normalize(name, values):
    """The values as they read back: texts cut to their width less one."""
    fields = PAYLOADS[name][2]
    return [_get(f, _put(f, v), 0) for f, v in zip(fields, values)]


def encode_payload(name, values):
    fields = PAYLOADS[name][2]
    if len(values) != len(fields):
        raise ValueError("field count")
    return b"".join(_put(f, v) for f, v in zip(fields, values))


def decode_payload(name, data):
    """The field values, or None when the payload runs out."""
    values, at = [], 0
    try:
        for field in PAYLOADS[name][2]:
            values.append(_get(field, data, at))
            at += field[1]
    except ValueError:
        return None
    return values


def encode_game_result(globals4, entries):
    """entries: (name bytes, four values) each; any count, for refusal tests."""
    out = b"".join(v.to_bytes(4, "big") for v in globals4) + len(entries).to_bytes(2, "big")
    for name, values in entries:
        out += _put((TEXT, 16), name) + b"".join(v.to_bytes(4, "big") for v in values)
    return out


def decode_game_result(data):
    """(globals, entries) or None: the count must match the length exactly."""
    if len(data) < 18:
        return None
    globals4 = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 16, 4)]
    count = int.from_bytes(data[16:18], "big")
    if count > MAX_RESULTS or len(data) != 18 + 32 * count:
        return None
    entries = []
    for i in range(count):
        at = 18 + 32 * i
        name = _get((TEXT, 16), data, at)
        values = [int.from_bytes(data[at + 16 + 4 * k:at + 20 + 4 * k], "big") for k in range(4)]
        entries.append((name, values))
    return globals4, entries


def decode_server_text(data):
    if len(data) <= 2:
        return None
    n = min(data[0], 250)
    if len(data) != n + 2:
        return None
    return data[1:n + 1].split(b"\0")[0]


class StreamPeer:
    """One end of a frame stream over a connected socket: its own send and
    receive scramblers, reset when the connection starts."""

    def __init__(self, constants, sock, sender=0):
        self.c = constants
        self.sock = sock
        self.sender = sender
        self.out = Scrambler(constants)
        self.into = Scrambler(constants)
        self.pending = b""

    def send(self, op, kind, target, payload, random=0):
        self.sock.sendall(encode_frame(self.c, self.out, self.sender, op, kind, target, payload,
                                       True, random))

    def receive(self, timeout=5.0):
        """The next frame's fields; raises on a frame that does not read."""
        self.sock.settimeout(timeout)
        while True:
            answer, fields = decode_frame(self.c, self.into, self.pending, True)
            if answer > 0:
                self.pending = self.pending[answer:]
                return fields
            if answer < 0:
                raise ValueError("frame refused: %d" % answer)
            chunk = self.sock.recv(8192)
            if not chunk:
                raise ConnectionError("stream closed")
            self.pending += chunk


class DatagramPeer:
    """Frames as single datagrams over a UDP socket, one stateless scrambler."""

    def __init__(self, constants, sock, sender=0):
        self.c = constants
        self.sock = sock
        self.sender = sender
        self.scrambler = Scrambler(constants)

    def send_to(self, address, op, kind, target, payload, random=0):
        self.sock.sendto(encode_frame(self.c, self.scrambler, self.sender, op, kind, target,
                                      payload, False, random), address)

    def receive(self, timeout=5.0):
        """(answer, fields, source address) of the next datagram."""
        self.sock.settimeout(timeout)
        data, source = self.sock.recvfrom(MAX_FRAME + 16)
        answer, fields = decode_frame(self.c, self.scrambler, data, False)
        return answer, fields, source


def loopback_stream_pair(constants):
    """Two StreamPeers joined over a TCP connection on 127.0.0.1."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    server, _ = listener.accept()
    listener.close()
    return StreamPeer(constants, client), StreamPeer(constants, server)


# --- lobby records: the bodies of the discovery replies ---

SESSION_BODY = 5137
PLAYER_BODY = 286
SESSION_ENTRIES = 16


def encode_session_body(session, now):
    """session: a dict of the record's fields and its "table" of (name,
    address, data, spectator); each field is written only where it fits."""
    out = bytearray(SESSION_BODY)
    at = 0

    def put(chunk):
        nonlocal at
        if at + len(chunk) <= SESSION_BODY:
            out[at:at + len(chunk)] = chunk
            at += len(chunk)

    started = session["start"] != 0
    put(_put((TEXT, 32), session["name"]))
    put(_put((TEXT, 16), session["host"]))
    put(session["port"].to_bytes(2, "big"))
    put(session["changes"].to_bytes(4, "big"))
    put(_put((TEXT, 16), session["master"]))
    for key in ("max_players", "max_spectators"):
        put(session[key].to_bytes(4, "big"))
    players = sum(1 for entry in session["table"] if not entry[3])
    put(players.to_bytes(4, "big"))
    put((len(session["table"]) - players).to_bytes(4, "big"))
    put(bytes([1 if session["password"] else 0, 1 if session["locked"] else 0]))
    put(((now - session["created"]) & 0xFFFFFFFF).to_bytes(4, "big"))
    put(bytes([1 if started else 0]))
    put(((now - session["start"]) & 0xFFFFFFFF).to_bytes(4, "big"))
    put(_put((TEXT, 16), session["version"]))
    put(_put((TEXT, 512), session["info"]))
    for name, address, data, spectator in session["table"][:SESSION_ENTRIES]:
        put(_put((TEXT, 16), name))
        put(_put((TEXT, 16), address))
        put(_put((RAW, 256), data))
        put(bytes([1 if spectator else 0]))
    return bytes(out)


def decode_session_body(body, now):
    """The fields as encode_session_body takes them, or None for a body that
    is short or claims more than 100 participants."""
    if len(body) < SESSION_BODY:
        return None
    at = 0

    def get(field):
        nonlocal at
        if at + field[1] > SESSION_BODY:
            return None
        value = _get(field, body, at)
        at += field[1]
        return value

    session = {"name": get((TEXT, 32)), "host": get((TEXT, 16)), "port": get((U16, 2)),
               "changes": get((U32, 4)), "master": get((TEXT, 16)),
               "max_players": get((U32, 4)), "max_spectators": get((U32, 4))}
    players, spectators = get((U32, 4)), get((U32, 4))
    session["password"], session["locked"] = get((BOOL, 1)), get((BOOL, 1))
    session["created"] = (now - get((U32, 4))) & 0xFFFFFFFF
    started, since_start = get((BOOL, 1)), get((U32, 4))
    session["start"] = (now - since_start) & 0xFFFFFFFF if started else 0
    session["version"], session["info"] = get((TEXT, 16)), get((TEXT, 512))
    if players > 100 or spectators > 100 or players + spectators > 100:
        return None
    table = []
    for _ in range(min(players + spectators, SESSION_ENTRIES)):
        name, address = get((TEXT, 16)), get((TEXT, 16))
        data = get((RAW, 256))
        table.append((name, address, data if data is not None else bytes(256), get((BOOL, 1))))
    session["table"] = table
    return session


def encode_player_body(name, changes, data):
    return _put((TEXT, 16), name) + changes.to_bytes(4, "big") + _put((RAW, 256), data) + bytes(10)


def decode_player_body(body):
    if len(body) < PLAYER_BODY:
        return None
    return _get((TEXT, 16), body, 0), _get((U32, 4), body, 16), bytes(body[20:276])


# --- the UDP mux: header and stream segments ---

MUX_HEADER = struct.Struct("<B3sHHIIHH")  # flags, "XMC", source, destination, sequence, ack, length, sum
MUX_HEADER_SIZE = 20
MUX_MAX_PAYLOAD = 8192
MUX_TAG = b"XMC"

MUX_OPEN, MUX_ACK, MUX_OPEN_REPLY, MUX_CLOSE, MUX_DATAGRAM = 1, 2, 3, 4, 0


def payload_sum(payload):
    """The 16-bit sum of the bytes taken as signed 8-bit values."""
    return sum(b - 256 if b > 127 else b for b in payload) & 0xFFFF


def encode_segment(flags, source, destination, sequence=0, ack=0, payload=b"", spoil_sum=False, length=None):
    check = (payload_sum(payload) + (1 if spoil_sum else 0)) & 0xFFFF
    size = len(payload) if length is None else length
    return MUX_HEADER.pack(flags, MUX_TAG, source, destination, sequence, ack, size, check) + payload


def decode_segment(datagram):
    """The header fields and payload, or None for bytes that are not a mux datagram."""
    if len(datagram) < MUX_HEADER_SIZE:
        return None
    flags, tag, source, destination, sequence, ack, length, check = MUX_HEADER.unpack_from(datagram)
    payload = datagram[MUX_HEADER_SIZE:]
    if tag != MUX_TAG or length > MUX_MAX_PAYLOAD or len(payload) != length or payload_sum(payload) != check:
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
        segment = decode_segment(data)
        if segment is not None:
            got.append(segment)
    return got


def handshake(sock, target, own_channel, listener_channel, first_sequence):
    """Opens a stream; returns the child's channel and its first sequence."""
    for _ in range(20):
        sock.sendto(encode_segment(MUX_OPEN, own_channel, listener_channel, first_sequence), target)
        for segment in receive_all(sock, 0.2):
            if segment["flags"] == MUX_OPEN_REPLY and segment["ack"] == first_sequence:
                sock.sendto(encode_segment(MUX_ACK, own_channel, segment["source"], 0, segment["sequence"]), target)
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
        sock.sendto(encode_segment(MUX_ACK, own, child, sequence, peer_sequence, payload, **options), target)

    data(first + 3, b"m3")
    data(first + 1, b"m1", spoil_sum=True)
    data(first + 40, b"far beyond the window")
    data(first - 100, b"long gone")
    sock.sendto(encode_segment(MUX_ACK, own, child, first + 1, 0, b"m1m1m", length=10), target)  # cut short
    sock.sendto(b"XMZ" + encode_segment(MUX_ACK, own, child, first + 1, 0, b"m1")[3:], target)  # wrong tag
    sock.sendto(b"\x02XMC", target)  # shorter than a header
    sock.sendto(encode_segment(MUX_ACK, own, child, first + 1, 0, b"x" * 9000, length=9000), target)  # too long
    data(first + 1, b"m1")
    data(first + 2, b"m2")
    data(first + 3, b"m3")

    echoes = []
    highest_ack = 0
    delivered = peer_sequence
    end = time.monotonic() + 10
    while time.monotonic() < end and (len(echoes) < 3 or highest_ack < first + 3):
        for segment in receive_all(sock, 0.1):
            if segment["flags"] == MUX_ACK:
                highest_ack = max(highest_ack, segment["ack"])
            if segment["flags"] == MUX_ACK and segment["payload"]:
                if segment["sequence"] == delivered + 1:
                    delivered = segment["sequence"]
                    echoes.append(segment["payload"])
                sock.sendto(encode_segment(MUX_ACK, own, child, 0, delivered), target)
        if highest_ack < first + 3:
            data(first + 3, b"m3")
    sock.sendto(encode_segment(MUX_CLOSE, own, child), target)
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


class MuxStreamClient:
    """A stream channel of the mux driven by hand from one UDP socket: frames
    go out as data segments, arriving segments are acknowledged and their
    frames read in order. Enough for loopback, where nothing is lost."""

    def __init__(self, constants, sock, target, listener_channel, own_channel=4300, first=2000):
        self.c = constants
        self.sock = sock
        self.target = target
        self.own = own_channel
        self.child, self.delivered = handshake(sock, target, own_channel, listener_channel, first)
        self.sequence = first
        self.out = Scrambler(constants)
        self.into = Scrambler(constants)
        self.pending = b""
        self.frames = []
        self.closed = False

    def send(self, sender, op, kind, target, payload):
        self.sequence += 1
        frame = encode_frame(self.c, self.out, sender, op, kind, target, payload, True)
        self.sock.sendto(encode_segment(MUX_ACK, self.own, self.child, self.sequence,
                                        self.delivered, frame), self.target)

    def pump(self, seconds):
        """Reads for the given time; the frames that arrived are in self.frames."""
        for segment in receive_all(self.sock, seconds):
            if segment["source"] != self.child:
                continue
            if segment["flags"] == MUX_CLOSE:
                self.closed = True
            if segment["flags"] == MUX_ACK and segment["payload"]:
                if segment["sequence"] == self.delivered + 1:
                    self.delivered = segment["sequence"]
                    self.pending += segment["payload"]
                self.sock.sendto(encode_segment(MUX_ACK, self.own, self.child, 0, self.delivered),
                                 self.target)
        while True:
            answer, fields = decode_frame(self.c, self.into, self.pending, True)
            if answer <= 0:
                break
            self.pending = self.pending[answer:]
            self.frames.append(fields)

    def wait_for(self, op, seconds=5.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for fields in self.frames:
                if fields["op"] == op:
                    return fields
            self.pump(0.1)
        return None


def datagram_replies(sock, constants, seconds):
    """The frames of the mux datagrams that reach sock within the time."""
    scrambler = Scrambler(constants)
    frames = []
    for segment in receive_all(sock, seconds):
        if segment["flags"] == MUX_DATAGRAM:
            answer, fields = decode_frame(constants, scrambler, segment["payload"], False)
            if answer > 0:
                frames.append(fields)
    return frames


def udpconnect_elsewhere(port, constants_path):
    """A registered player's datagram channel may be opened only from the host
    of its stream: UDPCONNECT under its id from 127.0.0.2 and from an unknown
    id draw no answer; from its own host it does, and the session goes on."""
    constants = load_constants(constants_path)
    target = ("127.0.0.1", port)
    stream = MuxStreamClient(constants, open_socket(), target, 18900)
    register = encode_payload("register", [b"Ann", False, b"", b"1.0", b"", b"", bytes(20), 0])
    stream.send(0, 250, GAMESYS, 0, register)
    reply = stream.wait_for(250)
    problems = []
    if reply is None:
        print("FAIL no registration reply")
        return 1
    own_id = decode_payload("register_reply", reply["payload"])[0]

    def udpconnect(sock, sender):
        frame = encode_frame(constants, Scrambler(constants), sender, 237, GAMESYS, 0, b"", False)
        sock.sendto(encode_segment(MUX_DATAGRAM, 4400, 18901, 0, 0, frame), target)
        return datagram_replies(sock, constants, 0.5)

    stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    stranger.bind(("127.0.0.2", 0))
    stranger.settimeout(0.05)
    if udpconnect(stranger, own_id):
        problems.append("UDPCONNECT from another host was answered")
    home = open_socket()
    if udpconnect(home, own_id + 40):
        problems.append("UDPCONNECT under an unknown id was answered")
    answers = udpconnect(home, own_id)
    if [f["op"] for f in answers] != [237]:
        problems.append("UDPCONNECT from the player's host got %r" % answers)
    # The stranger, now that the channel is open, cannot use it either.
    request = encode_payload("server_time_request", [1, 99])
    frame = encode_frame(constants, Scrambler(constants), own_id, 240, GAMESYS, 0, request, False)
    stranger.sendto(encode_segment(MUX_DATAGRAM, 4400, 18901, 0, 0, frame), target)
    if datagram_replies(stranger, constants, 0.5):
        problems.append("a time request from another host was answered")
    stream.send(own_id, 221, GAMESYS, 0, encode_payload("server_ping", [3, 4]))
    echo = stream.wait_for(221)
    if echo is None or decode_payload("server_ping", echo["payload"]) != [3, 4]:
        problems.append("the session did not answer a ping afterwards")
    stream.sock.sendto(encode_segment(MUX_CLOSE, stream.own, stream.child), target)
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("udpconnect guarded")
    return 0 if not problems else 1


# --- discovery and confirmed datagrams ---

SESSION_SEEK, PLAYER_SEEK = b"[SES_SEEK]", b"[PLY_SEEK]"
SESSION_REPLY, PLAYER_REPLY = b"[SES_RPLY]", b"[PLY_RPLY]"
SEEK_SIZE = 32
SESSION_PORT, PLAYER_PORT, LOBBY_PORT = 18899, 18897, 18895
REQUEST, BROADCAST, CONFIRM = b"[MSG__REQ]", b"[MSG_NREQ]", b"[MSG_CONF]"


def encode_seek(tag, counter, seek_time):
    return tag + struct.pack(">II", counter, seek_time) + bytes(14)


def decode_seek(data):
    """(tag, counter, time) of an exact 32-byte seek, else None."""
    if len(data) != SEEK_SIZE or data[:10] not in (SESSION_SEEK, PLAYER_SEEK):
        return None
    counter, seek_time = struct.unpack_from(">II", data, 10)
    return data[:10], counter, seek_time


def encode_reply(tag, counter, seek_time, body):
    return tag + struct.pack(">II", counter, seek_time) + bytes(14) + body


def decode_reply(data):
    """(tag, counter, time, body) of a reply of exact length, else None."""
    sizes = {SESSION_REPLY: SEEK_SIZE + SESSION_BODY, PLAYER_REPLY: SEEK_SIZE + PLAYER_BODY}
    if len(data) < SEEK_SIZE or sizes.get(bytes(data[:10])) != len(data):
        return None
    counter, seek_time = struct.unpack_from(">II", data, 10)
    return bytes(data[:10]), counter, seek_time, bytes(data[SEEK_SIZE:])


def encode_confirmed(tag, number, payload=b""):
    return tag + struct.pack("<I", number) + payload


def decode_confirmed(data):
    """(tag, number, payload), or None for fewer than 14 bytes."""
    if len(data) < 14:
        return None
    return bytes(data[:10]), struct.unpack_from("<I", data, 10)[0], bytes(data[14:])


def bound_socket(ip):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((ip, 0))
    sock.settimeout(0.02)
    return sock


def seek_flood(port, host_ip, sessions):
    """A session publisher with that many sessions, sought from its subnet
    (127.0.0.2) and from another (127.0.1.2): a flood of 60 exact seeks draws
    one burst of whole, readable replies echoing the seek; a 33-byte seek and
    the other subnet draw nothing."""
    problems = []
    target = (host_ip, port)
    near = bound_socket("127.0.0.2")
    seek = encode_seek(SESSION_SEEK, 77, 1234)
    for _ in range(60):
        near.sendto(encode_segment(MUX_DATAGRAM, 4500, SESSION_PORT, payload=seek), target)
    replies = [decode_reply(s["payload"]) for s in receive_all(near, 1.0)]
    if len(replies) != sessions:
        problems.append("the flood drew %d replies, not one burst of %d" % (len(replies), sessions))
    for reply in replies:
        if reply is None or reply[:3] != (SESSION_REPLY, 77, 1234):
            problems.append("a reply that does not answer the seek")
        elif decode_session_body(reply[3], int(time.time())) is None:
            problems.append("a session body that does not read")
    for ip, payload in (("127.0.0.2", seek + b"\0"), ("127.0.1.2", seek)):
        sock = near if ip == "127.0.0.2" else bound_socket(ip)
        sock.sendto(encode_segment(MUX_DATAGRAM, 4500, SESSION_PORT, payload=payload), target)
        if receive_all(sock, 0.5):
            problems.append("a seek of %d bytes from %s was answered" % (len(payload), ip))
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("seeks guarded")
    return 0 if not problems else 1


def lobby_hostile(constants_path):
    """A lobby member "Eve" on 127.0.0.2 that the lobby under test seeks
    (it prints its port first; the lobby aims its broadcasts there). It
    answers player seeks (and a second socket of its host answers them too,
    as Eve with another record), answers session seeks first with a body claiming
    101 participants and then with a good one ("Tea"), and sends lobby
    messages: from its own lobby port (confirmed, and confirmed again when
    repeated), and the same frame from another channel of its port and from
    another port, which the lobby must drop."""
    constants = load_constants(constants_path)
    member = bound_socket("127.0.0.2")
    other = bound_socket("127.0.0.2")
    print("port %d" % member.getsockname()[1], flush=True)
    problems = []
    lobby = None
    good_sent = False
    session = {"name": b"Tea", "host": b"", "port": 18900, "changes": 1, "master": b"",
               "max_players": 4, "max_spectators": 0, "password": False, "locked": False,
               "created": 0, "start": 0, "version": b"1.0", "info": b"", "table": []}
    end = time.monotonic() + 10
    listed = False
    while time.monotonic() < end and not listed:
        try:
            data, source = member.recvfrom(65536)
        except socket.timeout:
            continue
        segment = decode_segment(data)
        seek = decode_seek(segment["payload"]) if segment else None
        if seek is None:
            continue
        if seek[0] == PLAYER_SEEK and segment["destination"] == PLAYER_PORT:
            body = encode_player_body(b"Eve", 1, b"eve".ljust(256, b"\0"))
            reply = encode_reply(PLAYER_REPLY, seek[1], seek[2], body)
            member.sendto(encode_segment(MUX_DATAGRAM, PLAYER_PORT, segment["source"], payload=reply), source)
            # The same member from another port of the host, changed: ignored.
            forged = encode_reply(PLAYER_REPLY, seek[1], seek[2], encode_player_body(b"Eve", 9, bytes(256)))
            other.sendto(encode_segment(MUX_DATAGRAM, PLAYER_PORT, segment["source"], payload=forged), source)
            lobby = source
        if seek[0] == SESSION_SEEK and segment["destination"] == SESSION_PORT:
            body = bytearray(encode_session_body(session, int(time.time())))
            if not good_sent:
                body[78:82] = (101).to_bytes(4, "big")  # 101 players claimed
            reply = encode_reply(SESSION_REPLY, seek[1], seek[2], bytes(body))
            member.sendto(encode_segment(MUX_DATAGRAM, SESSION_PORT, segment["source"], payload=reply), source)
            listed = good_sent
            good_sent = True
    if lobby is None:
        print("FAIL the lobby never sought players")
        return 1
    frame = encode_frame(constants, Scrambler(constants), 0, 7, 3, 1, b"from eve", False)
    target = (lobby[0], lobby[1])

    def confirmed(sock, channel, number):
        sock.sendto(encode_segment(MUX_DATAGRAM, channel, LOBBY_PORT,
                                   payload=encode_confirmed(REQUEST, number, frame)), target)
        for segment in receive_all(sock, 0.5):
            answer = decode_confirmed(segment["payload"])
            if answer and answer[0] == CONFIRM and answer[1] == number:
                return True
        return False

    time.sleep(0.5)  # the lobby lists Eve
    # Forged: the lobby must not hand these on (its test counts what it got).
    confirmed(member, 18000, 40)
    confirmed(other, LOBBY_PORT, 41)
    if not confirmed(member, LOBBY_PORT, 42):
        problems.append("the member's own message was not confirmed")
    if not confirmed(member, LOBBY_PORT, 42):
        problems.append("a repeat was not confirmed again")
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("lobby guarded")
    return 0 if not problems else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "stream-survives":
        return stream_survives(int(argv[2]), int(argv[3]))
    if len(argv) == 4 and argv[1] == "udpconnect-elsewhere":
        return udpconnect_elsewhere(int(argv[2]), argv[3])
    if len(argv) == 5 and argv[1] == "seek-flood":
        return seek_flood(int(argv[2]), argv[3], int(argv[4]))
    if len(argv) == 3 and argv[1] == "lobby-hostile":
        return lobby_hostile(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
