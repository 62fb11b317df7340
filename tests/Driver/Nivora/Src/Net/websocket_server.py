#!/usr/bin/env python3
"""WebSocket server for the client tests, standard library only.

Listens on 127.0.0.1 at a free port, prints "port <n>" and then one line per
finding on stdout. The request path picks the behaviour:
  /two        two text frames in one TCP write
  /big        one binary frame of 70000 bytes (64-bit length form)
  /404        refuses the upgrade with 404
  /badaccept  answers 101 with a wrong Sec-WebSocket-Accept
  /ping       sends a ping, checks the pong, then a text frame with the verdict
  /close      sends a close frame and checks the client's answer
Ends when stdin is closed or after a minute.
"""
import base64
import hashlib
import os
import socket
import struct
import sys
import threading

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
lock = threading.Lock()


def report(line):
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError("connection closed")
        data += chunk
    return data


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            raise EOFError("connection closed in the request")
        data += chunk
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    lines = head.split("\r\n")
    method, path, version = lines[0].split(" ")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return path, fields


def frame(opcode, payload):
    head = bytes([0x80 | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    return head + payload


def read_frame(conn):
    b0, b1 = recv_exact(conn, 2)
    n = b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", recv_exact(conn, 2))[0]
    elif n == 127:
        n = struct.unpack(">Q", recv_exact(conn, 8))[0]
    masked = bool(b1 & 0x80)
    mask = recv_exact(conn, 4) if masked else b"\0\0\0\0"
    payload = bytes(c ^ mask[i % 4] for i, c in enumerate(recv_exact(conn, n)))
    return b0 & 0x0F, masked, mask, payload


def accept_value(key):
    return base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()


def upgrade(conn, key, accept=None):
    conn.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: %s\r\n\r\n" % (accept or accept_value(key))).encode())


def serve(conn):
    try:
        path, fields = read_request(conn)
        key = fields.get("sec-websocket-key", "")
        report("request %s key %d %s" % (path, len(base64.b64decode(key)) if key else 0, key))
        if path == "/404":
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        elif path == "/badaccept":
            upgrade(conn, key, accept=base64.b64encode(b"x" * 20).decode())
            conn.sendall(frame(0x1, b"must not arrive"))
        elif path == "/two":
            upgrade(conn, key)
            conn.sendall(frame(0x1, b"first") + frame(0x1, b"second"))
        elif path == "/big":
            upgrade(conn, key)
            payload = bytes(i % 251 for i in range(70000))
            data = frame(0x2, payload)
            for start in range(0, len(data), 8192):
                conn.sendall(data[start:start + 8192])
        elif path == "/ping":
            upgrade(conn, key)
            conn.sendall(frame(0x9, b"hello-ping"))
            opcode, masked, mask, payload = read_frame(conn)
            ok = opcode == 0xA and masked and payload == b"hello-ping"
            report("pong opcode %d masked %d payload %s" % (opcode, masked, payload.decode("latin-1")))
            conn.sendall(frame(0x1, b"pong ok" if ok else b"pong bad"))
        elif path == "/close":
            upgrade(conn, key)
            conn.sendall(frame(0x8, struct.pack(">H", 1000) + b"bye"))
            opcode, masked, mask, payload = read_frame(conn)
            code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
            report("close-reply opcode %d masked %d code %d" % (opcode, masked, code))
        # Hold the connection until the client goes away.
        conn.settimeout(10)
        while conn.recv(4096):
            pass
    except (EOFError, OSError, ValueError) as error:
        report("connection ended: %s" % error)
    finally:
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    report("port %d" % listener.getsockname()[1])
    # The test closes our stdin when it is done.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    listener.settimeout(60)
    try:
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()
    except socket.timeout:
        pass


if __name__ == "__main__":
    main()
