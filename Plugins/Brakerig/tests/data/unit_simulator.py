"""A steering and brake unit on loopback, driven by commands on stdin.

It receives on 127.0.0.1 at a port of its own (printed first as "port N")
and answers each command with lines on stdout:

  collect N SECONDS   up to N datagrams: "dgram LEN MS FIELDS... ZEROS" each, then "end"
  count SECONDS       "count N": datagrams received in that time
  send PORT LEN FROM_IP MSGID APPID SENDCOUNT DATALEN SHIFTPOS F1..F21
                      a unit datagram of LEN bytes (108 is whole) sent from FROM_IP
  quit
"""
import select
import socket
import struct
import sys
import time

SEND_LAYOUT = "<HBBHBBIII4xff68x"        # what Brakerig sends: 100 bytes
UNIT_LAYOUT = "<HxBxxxxxxxxII21fi"       # what the unit sends: 108 bytes


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def receive(sock, limit, seconds):
    got = []
    deadline = time.monotonic() + seconds
    while len(got) < limit:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            break
        data = sock.recv(65536)
        got.append((time.monotonic(), data))
    return got


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    out("port %d" % sock.getsockname()[1])
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "collect":
            got = receive(sock, int(words[1]), float(words[2]))
            start = got[0][0] if got else 0
            for at, data in got:
                if len(data) == struct.calcsize(SEND_LAYOUT):
                    fields = struct.unpack(SEND_LAYOUT, data)
                    zeros = int(data[20:24] == bytes(4) and data[32:100] == bytes(68))
                    out("dgram %d %.3f %s %d" % (len(data), (at - start) * 1000,
                                                 " ".join(repr(f) for f in fields), zeros))
                else:
                    out("dgram %d %.3f" % (len(data), (at - start) * 1000))
            out("end")
        elif words[0] == "count":
            out("count %d" % len(receive(sock, 1 << 30, float(words[1]))))
        elif words[0] == "send":
            port, length, from_ip = int(words[1]), int(words[2]), words[3]
            ints = [int(w) for w in words[4:9]]
            floats = [float(w) for w in words[9:30]]
            data = struct.pack(UNIT_LAYOUT, *ints[:4], *floats, ints[4])
            data = (data + bytes(max(0, length - len(data))))[:length]
            sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sender.bind((from_ip, 0))
            sender.sendto(data, ("127.0.0.1", port))
            sender.close()
            out("sent")
        elif words[0] == "quit":
            break


if __name__ == "__main__":
    main()
