#!/usr/bin/env python3
"""A loopback chat peer speaking UTF-16LE lines ending CR LF, byte for byte.

Usage: chat_peer.py PORT [--from=IP] [--no-read]

Prints "connected" once connected, then "got: LINE" for every line the
station sends ("bad-ending: LINE" for one not ending CR LF) and "closed" when
the station closes the connection; with --no-read it reads nothing, through
a small receive buffer. Commands on standard input, one a line:
  send TEXT   sends TEXT as one line
  many N TEXT sends N lines, TEXT followed by 0 to N-1
  raw HEX     sends these bytes as they are
  udp IP PORT TEXT  sends TEXT as one datagram from IP (one socket per IP)
                    to 127.0.0.1:PORT; each datagram coming back is
                    printed "udp IP: TEXT"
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
            end = pending.find(b"\n\x00")
            while end >= 0 and end % 2:
                end = pending.find(b"\n\x00", end + 1)
            if end < 0:
                break
            line, pending = pending[:end], pending[end + 2:]
            if line.endswith(b"\r\x00"):
                out("got: " + line[:-2].decode("utf-16-le", "replace"))
            else:
                out("bad-ending: " + line.decode("utf-16-le", "replace"))


def udp_reader(ip, sock):
    while True:
        try:
            data = sock.recv(65536)
        except OSError:
            return
        out("udp " + ip + ": " + data.decode("ascii", "replace"))


def udp_socket(sockets, ip):
    if ip not in sockets:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind((ip, 0))
        threading.Thread(target=udp_reader, args=(ip, sock), daemon=True).start()
        sockets[ip] = sock
    return sockets[ip]


def main():
    port = int(sys.argv[1])
    reads = "--no-read" not in sys.argv[2:]
    source = next((a[7:] for a in sys.argv[2:] if a.startswith("--from=")), "127.0.0.1")
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    if not reads:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.settimeout(10)
    sock.connect(("127.0.0.1", port))
    sock.settimeout(None)
    out("connected")
    thread = threading.Thread(target=reader, args=(sock,), daemon=True)
    if reads:
        thread.start()
    sockets = {}
    for command in sys.stdin:
        command = command.rstrip("\n")
        if command.startswith("send "):
            sock.sendall((command[5:] + "\r\n").encode("utf-16-le"))
        elif command.startswith("many "):
            count, text = command[5:].split(" ", 1)
            sock.sendall(b"".join((text + str(i) + "\r\n").encode("utf-16-le") for i in range(int(count))))
        elif command.startswith("raw "):
            sock.sendall(bytes.fromhex(command[4:]))
        elif command.startswith("udp "):
            ip, port, text = command[4:].split(" ", 2)
            udp_socket(sockets, ip).sendto(text.encode("ascii"), ("127.0.0.1", int(port)))
        elif command == "close":
            break
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()
    if reads:
        thread.join(2)


if __name__ == "__main__":
    main()
