#!/usr/bin/env python3
"""Turns what tests/net/capture_lanpeer.sh collected into fuzz corpus entries.

Each captured file is one datagram as it reached a host's mux port. From the
server's host (h0) and the joining one (h1) this writes, under CORPUS:
  mux_segment/lanpeer_*         the datagrams as they came, in order
  server_frame/lanpeer_*        the game-server stream each way and the
                                datagram frames, sealed as sent
  lobby_datagram/lanpeer_*      seeks, discovery replies and lobby messages
  confirmed_datagram/lanpeer_*  the lobby's confirmed messages
Each in the record layout its fuzz entry reads.

  tests/net/capture_corpus.py CAPTURE tests/fuzz/corpus
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import raw_peer  # noqa: E402

SERVER_STREAM = 18900
SERVER_DATAGRAM = 18901
LOBBY_MESSAGE = 18895
PLAYER_PUBLISHER = 18897
SESSION_PUBLISHER = 18899
MUX_DATAGRAM = 0


def captured(folder):
    """(sender ip, segment fields, whole datagram) for each file, in order."""
    out = []
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), "rb").read()
        if len(data) < raw_peer.MUX_HEADER_SIZE:
            continue
        sender = name.split("-")[1]
        flags, _, source, destination, sequence, _, length, _ = raw_peer.MUX_HEADER.unpack_from(data)
        payload = data[raw_peer.MUX_HEADER_SIZE:raw_peer.MUX_HEADER_SIZE + length]
        out.append((sender, flags, source, destination, sequence, payload, data))
    return out


def record(control, data):
    return bytes([control]) + struct.pack("<H", len(data)) + data


def stream_bytes(segments):
    """The bytes of the one stream a host received, each sequence number once, in order."""
    seen = {}
    for _, flags, _, _, sequence, payload, _ in segments:
        if flags != MUX_DATAGRAM and payload:
            seen.setdefault(sequence, payload)
    return b"".join(seen[s] for s in sorted(seen))


def write(root, entry, name, data):
    if not data:
        return
    folder = os.path.join(root, entry)
    with open(os.path.join(folder, "lanpeer_" + name), "wb") as f:
        f.write(data)
    print("%s/lanpeer_%s: %d bytes" % (entry, name, len(data)))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    capture, root = sys.argv[1], sys.argv[2]
    server = captured(os.path.join(capture, "h0"))
    client = captured(os.path.join(capture, "h1"))

    # The mux layer: what reached each host, 10 ms apart, the repeated
    # discovery traffic left out but for its first few.
    def mux(segments):
        out = b""
        seen = {}
        for s in segments:
            key = (s[1], s[2] if s[2] >= 18890 else 0, s[3] if s[3] >= 18890 else 0)
            seen[key] = seen.get(key, 0) + 1
            if s[1] == MUX_DATAGRAM and seen[key] > 2:
                continue
            out += record(2 | (s[0] != segments[0][0]), s[6])
        return out

    write(root, "mux_segment", "server_host", mux(server) if server else b"")
    write(root, "mux_segment", "joining_host", mux(client) if client else b"")

    # Game-server frames: the client's stream as the server reads it, the
    # server's as the client reads it, and the datagram frames.
    to_server = stream_bytes(server)
    write(root, "server_frame", "stream_to_server", b"\x00" + to_server if to_server else b"")
    from_server = stream_bytes(client)
    write(root, "server_frame", "stream_from_server", b"\x00" + from_server if from_server else b"")
    datagrams = b"".join(s[5] for s in server + client
                         if s[1] == MUX_DATAGRAM and SERVER_DATAGRAM in (s[2], s[3]))
    write(root, "server_frame", "datagrams", b"\x01" + datagrams if datagrams else b"")

    # The lobby: replies to its seeks (0: sessions, 1: players), messages (2)
    # and seeks of its player publisher (3); bit 2 set for a stranger.
    def lobby(segments, member):
        out = b""
        kept = [0, 0, 0, 0]
        for sender, flags, source, destination, _, payload, _ in segments:
            if flags != MUX_DATAGRAM:
                continue
            if source == SESSION_PUBLISHER:
                which = 0
            elif source == PLAYER_PUBLISHER:
                which = 1
            elif destination == LOBBY_MESSAGE:
                which = 2
            elif destination == PLAYER_PUBLISHER:
                which = 3
            else:
                continue
            # A handful of each: the seeks and replies repeat every second.
            kept[which] += 1
            if kept[which] > 4:
                continue
            out += record(8 | which | (0 if sender == member else 4), payload)
        return out

    write(root, "lobby_datagram", "hana_hears", lobby(server, "10.231.77.2"))
    write(root, "lobby_datagram", "lee_hears", lobby(client, "10.231.77.1"))

    # The confirmed-datagram socket: requests, confirmations and broadcasts.
    def confirmed(segments, first):
        return b"".join(record(4 | (s[0] != first), s[5]) for s in segments
                        if s[1] == MUX_DATAGRAM and s[3] == LOBBY_MESSAGE)

    write(root, "confirmed_datagram", "hana_hears", confirmed(server, "10.231.77.2"))
    write(root, "confirmed_datagram", "lee_hears", confirmed(client, "10.231.77.1"))


if __name__ == "__main__":
    main()
