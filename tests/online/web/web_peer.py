#!/usr/bin/env python3
"""A web host on loopback that answers every request in one way, for the web
client's transport tests. Prints its port on the first line of stdout.

Modes: ok, split (the answer in two parts), truncate (closes before the end
marker), overflow (more than 16384 bytes), stall (never answers), nostart
(no start marker), status500 (an HTTP error). With --cert and --key it
speaks TLS."""
import argparse
import socket
import ssl
import sys
import threading
import time

ANSWER = b"<::start::>1#hello#<::end::>"


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            break
        body += chunk
    return data


def reply(body, status=b"200 OK"):
    return (b"HTTP/1.0 " + status + b"\r\nContent-Type: text/plain\r\nContent-Length: " +
            str(len(body)).encode() + b"\r\n\r\n" + body)


def serve(conn, mode):
    try:
        read_request(conn)
        if mode == "ok":
            conn.sendall(reply(ANSWER))
        elif mode == "split":
            whole = reply(ANSWER)
            half = len(whole) - 12
            conn.sendall(whole[:half])
            time.sleep(0.3)
            conn.sendall(whole[half:])
        elif mode == "truncate":
            conn.sendall(b"HTTP/1.0 200 OK\r\n\r\n<::start::>1#hel")
        elif mode == "overflow":
            conn.sendall(reply(b"<::start::>" + b"x" * 20000 + b"<::end::>"))
        elif mode == "stall":
            time.sleep(30)
        elif mode == "nostart":
            conn.sendall(reply(b"1#hello#<::end::>"))
        elif mode == "status500":
            conn.sendall(reply(ANSWER, b"500 Internal Server Error"))
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        if context is not None:
            try:
                conn.settimeout(5)
                conn = context.wrap_socket(conn, server_side=True)
                conn.settimeout(None)
            except (ssl.SSLError, OSError):
                conn.close()
                continue
        threading.Thread(target=serve, args=(conn, args.mode), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
