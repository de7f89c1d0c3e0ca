"""An independent encoder and decoder of the online service's bodies and
frames, written from the wire description alone (no code shared with the
library): typed bodies, the three frame kinds, the keyless scrambler and
the Blowfish body cipher with its little-endian halves and length trailer,
and the reliable-UDP packets of the NAT connection.

Values are tuples: ("s", bytes), ("L", int), ("b", bytes), ("[", [values]).
"""

import struct

MAX_FRAME = 64 * 1024


def encode_body(values):
    out = bytearray()
    for v in values:
        out += encode_value(v)
    return bytes(out)


def encode_value(v):
    tag, data = v
    if tag == "s":
        return b"s" + data + b"\0"
    if tag == "L":
        return b"L" + struct.pack(">i", data)
    if tag == "b":
        return b"b" + struct.pack(">I", len(data)) + data
    if tag == "[":
        return b"[" + encode_body(data) + b"]"
    raise ValueError(tag)


def decode_body(data):
    """(ok, values) as the wire description reads them."""
    values, pos, ok = _decode(data, 0, 0)
    return ok, values


def _decode(data, pos, depth):
    values = []
    while pos < len(data):
        tag = data[pos:pos + 1]
        pos += 1
        if tag == b"s":
            end = data.find(b"\0", pos)
            if end < 0:
                values.append(("s", data[pos:]))
                return values, len(data), False
            values.append(("s", data[pos:end]))
            pos = end + 1
        elif tag == b"L":
            if len(data) - pos < 4:
                return values, pos, False
            values.append(("L", struct.unpack(">i", data[pos:pos + 4])[0]))
            pos += 4
        elif tag == b"b":
            if len(data) - pos < 4:
                values.append(("b", b""))
                return values, pos, False
            n = struct.unpack(">I", data[pos:pos + 4])[0]
            if len(data) - pos - 4 < n:
                values.append(("b", b""))
                return values, pos, False
            values.append(("b", data[pos + 4:pos + 4 + n]))
            pos += 4 + n
        elif tag == b"[":
            inner, pos, ok = _decode(data, pos, depth + 1)
            values.append(("[", inner))
            if not ok:
                return values, pos, False
        elif tag == b"]" and depth > 0:
            return values, pos, True
        else:
            return values, pos, False
    return values, pos, True


def _side(n):
    s = 0
    while s * s < n:
        s += 1
    return s


def _places(n):
    """For each byte in diagonal-walk order, its place in the row-major read."""
    s = _side(n)
    walk = []
    for d in range(2 * s - 1):
        for row in range(min(d, s - 1), max(0, d - (s - 1)) - 1, -1):
            if len(walk) < n:
                walk.append(row * s + (d - row))
    ordered = sorted(walk)
    rank = {cell: i for i, cell in enumerate(ordered)}
    return [rank[c] for c in walk]


def scramble(data, offset):
    x = bytes(b ^ (((i & 0xFF) + offset) & 0xFF) for i, b in enumerate(data))
    out = bytearray(len(x))
    for k, place in enumerate(_places(len(x))):
        out[place] = x[k]
    return bytes(out)


def unscramble(data, offset):
    places = _places(len(data))
    x = bytes(data[places[k]] for k in range(len(data)))
    return bytes(b ^ (((i & 0xFF) + offset) & 0xFF) for i, b in enumerate(x))


def _swap_halves(data):
    return b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))


def _blowfish(key, encrypt, data):
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from cryptography.hazmat.primitives.ciphers import Cipher, modes
        try:
            from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
        except ImportError:
            from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
        cipher = Cipher(Blowfish(key), modes.ECB())
    op = cipher.encryptor() if encrypt else cipher.decryptor()
    return _swap_halves(op.update(_swap_halves(data)) + op.finalize())


def bf_encrypt(key, data):
    padded = data + b"\0" * (-len(data) % 8)
    return (_blowfish(key, True, padded) if padded else b"") + struct.pack("<H", len(data))


def bf_decrypt(key, data):
    if len(data) < 2:
        return None
    n = struct.unpack("<H", data[-2:])[0]
    body = data[:-2]
    if len(body) != n + (-n % 8):
        return None
    return (_blowfish(key, False, body) if body else b"")[:n]


def encode_frame(kind, ident, flags, first, second, body, offset=0, key=None):
    """A kind-0 or kind-2 frame; the body values through their transform."""
    plain = encode_body(body)
    if not plain:
        wire = b""
    elif kind == 0:
        wire = scramble(plain, offset)
    else:
        wire = bf_encrypt(key, plain)
    length = 6 + len(wire)
    return struct.pack(">I", length)[1:] + bytes([(kind << 6) | (flags & 0x20), ident,
                                                  (first << 4) | second]) + wire


def encode_relay(target, flags, player, payload):
    length = 7 + len(payload)
    return (struct.pack(">I", length)[1:] + bytes([(1 << 6) | (flags & 0x20), target])
            + struct.pack("<h", player) + payload)


def decode_frame(frame, offset=0, key=None):
    """None when refused, else a dict of the frame's fields."""
    if len(frame) < 6:
        return None
    length = int.from_bytes(frame[0:3], "big")
    if length < 6 or length > MAX_FRAME or length != len(frame):
        return None
    kind = frame[3] >> 6
    flags = frame[3] & 0x3F
    if kind == 1:
        if length < 7:
            return None
        return {"kind": 1, "target": frame[4], "flags": flags,
                "player": struct.unpack("<h", frame[5:7])[0], "payload": frame[7:]}
    if kind == 3:
        return None
    wire = frame[6:]
    if not wire:
        plain = b""
    elif kind == 0:
        plain = unscramble(wire, offset)
    else:
        plain = bf_decrypt(key, wire)
        if plain is None:
            return None
    ok, values = decode_body(plain)
    if not ok:
        return None
    return {"kind": kind, "id": frame[4], "flags": flags, "first": frame[5] >> 4,
            "second": frame[5] & 15, "body": values}


# Reliable-UDP packets: a 12-byte little-endian header (checksum, receiver's
# connection id, payload length, flags, sequence, acknowledged sequence).
RUDP_HEADER = 12


def rudp_checksum(packet, check):
    """RFC 1071 sum of the packet read as little-endian words, with the
    receiver's check value in the checksum field; an odd packet's first byte
    counts alone."""
    data = struct.pack("<H", check) + bytes(packet[2:])
    total = 0
    start = 0
    if len(data) % 2:
        total += data[0]
        start = 1
    for i in range(start, len(data) - 1, 2):
        total += data[i] | (data[i + 1] << 8)
    total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def rudp_encode(dest, flags, seq, ack, payload, check):
    body = struct.pack("<HHHHH", dest, len(payload), flags, seq, ack) + payload
    return struct.pack("<H", rudp_checksum(b"\0\0" + body, check)) + body


def rudp_decode(packet, check):
    """(dest, flags, seq, ack, payload), or None when a receiver with this
    check value drops the packet."""
    if len(packet) < RUDP_HEADER:
        return None
    total, dest, length, flags, seq, ack = struct.unpack("<HHHHHH", packet[:RUDP_HEADER])
    if flags & 0x0FC0 != 0x0040 or length != len(packet) - RUDP_HEADER:
        return None
    if rudp_checksum(packet, check) != total:
        return None
    return dest, flags, seq, ack, bytes(packet[RUDP_HEADER:])


def rudp_handshake(window, ident, check, payload):
    return struct.pack("<HHHH", window, ident, check, payload)
