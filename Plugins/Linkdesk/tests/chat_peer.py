#!/usr/bin/env python3
"""A loopback chat peer speaking UTF-16LE lines ending CR LF, byte for byte.

Usage: chat_peer.py PORT

Prints "connected" once connected, then "got: LINE" for every line the
station sends ("bad-ending: LINE" for one not ending CR LF) and "closed" when
the station closes the connection. Commands on standard input, one a line:
  send TEXT   sends TEXT as one line
  raw HEX     sends these bytes as they are
  close       closes the connection and ends
"""
import socket
import sys
import threading


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def reader(sock):
    pending = b""
    while True:
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:
            out("closed")
            return
        pending += data
        while True:
            # Lines end at the 16-bit LF unit.
            end = -1
            for i in range(0, len(pending) - 1, 2):
                if pending[i] == 0x0A and pending[i + 1] == 0:
                    end = i
                    break
            if end < 0:
                break
            line, pending = pending[:end], pending[end + 2:]
            if line.endswith(b"\r\x00"):
                out("got: " + line[:-2].decode("utf-16-le", "replace"))
            else:
                out("bad-ending: " + line.decode("utf-16-le", "replace"))


def main():
    port = int(sys.argv[1])
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    sock.settimeout(None)
    out("connected")
    thread = threading.Thread(target=reader, args=(sock,), daemon=True)
    thread.start()
    for command in sys.stdin:
        command = command.rstrip("\n")
        if command.startswith("send "):
            sock.sendall((command[5:] + "\r\n").encode("utf-16-le"))
        elif command.startswith("raw "):
            sock.sendall(bytes.fromhex(command[4:]))
        elif command == "close":
            break
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()
    thread.join(2)


if __name__ == "__main__":
    main()
