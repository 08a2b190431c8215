#!/usr/bin/env python3
"""The other end of the Linux hand-over channel, for the tests: a start that
sends names, one that misbehaves, or another user's process holding the name.

A message is its length (4 bytes, big-endian) and its bytes; the window
answers '1' (taken once confirmed) or '0'; the sender confirms with 'y'.

  send NAME [--confirm-after S] NAMES...  one message; prints the answer and the confirmation
  refused NAME N                          N messages of one name with a line break each
  idle NAME N HOLD                        N connections that never send, held HOLD seconds
  announce NAME BYTES                     announces BYTES and sends them; prints how many went
  hold SECONDS [--bound-only|--full] NAMES...
                                          holds the names (listening, only bound, or with a
                                          full queue); prints the bytes that reached it
"""
import resource
import signal
import socket
import sys
import time


def address(name):
    return "\0" + name


def pack(names):
    body = str(len(names)).encode() + b"\0" + b"".join(n.encode("utf-8", "surrogateescape") + b"\0" for n in names)
    return len(body).to_bytes(4, "big") + body


def connect(name, timeout=10.0):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.connect(address(name))
    return s


def answer_of(s):
    try:
        b = s.recv(1)
    except (socket.timeout, ConnectionResetError):
        return "none"
    return b.decode() if b else "none"


def send(name, args):
    delay = 0.0
    if args and args[0] == "--confirm-after":
        delay = float(args[1])
        args = args[2:]
    s = connect(name)
    try:
        s.sendall(pack(args))
    except OSError:
        pass  # closed before all of it was read: the answer says the rest
    a = answer_of(s)
    print("answer", a, flush=True)
    if a == "1":
        time.sleep(delay)
        try:
            ok = s.send(b"y") == 1
        except OSError:
            ok = False
        print("confirmed" if ok else "confirm failed", flush=True)


def refused(name, n):
    confirmed = 0
    for i in range(n):
        for _ in range(200):
            try:
                s = connect(name)
                s.sendall(pack(["/refused-%d\nx.wav" % i]))
                if answer_of(s) == "1":
                    s.send(b"y")
                    confirmed += 1
                    break
            except OSError:
                pass
            time.sleep(0.01)
        s.close()
    print("confirmed", confirmed, flush=True)


def idle(name, n, hold):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    held = []
    for _ in range(n):
        # A full queue refuses at once: the window has not taken the last ones yet.
        end = time.time() + 2.0
        while time.time() < end:
            try:
                held.append(connect(name, 2.0))
                break
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                break
    print("connected", len(held), flush=True)
    time.sleep(hold)


def announce(name, total):
    s = connect(name)
    sent = 0
    try:
        s.sendall(total.to_bytes(4, "big"))
        chunk = b"\0" * (1 << 20)
        while sent < total:
            sent += s.send(chunk[: min(len(chunk), total - sent)])
    except OSError:
        pass
    print("sent", sent, flush=True)


def hold(seconds, mode, names):
    held, received = [], 0
    for n in names:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(address(n))
        if mode != "--bound-only":
            s.listen(0)
        if mode == "--full":
            # One connection fills a queue of length 0: nobody else gets in.
            c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            c.setblocking(False)
            try:
                c.connect(address(n))
            except OSError:
                pass
            held.append(c)
        held.append(s)
    listening = held if mode == "" else []
    for s in listening:
        s.settimeout(0.05)
    # Ended by SIGTERM: what reached it is printed all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        print("ready", flush=True)
        end = time.time() + seconds
        while time.time() < end:
            for s in listening:
                try:
                    c, _ = s.accept()
                    c.settimeout(0.5)
                    try:
                        while True:
                            data = c.recv(65536)
                            if not data:
                                break
                            received += len(data)
                    except OSError:
                        pass
                    c.close()
                except OSError:
                    pass
            time.sleep(0.01)
    finally:
        print("received", received, flush=True)


def main():
    what, rest = sys.argv[1], sys.argv[2:]
    if what == "send":
        send(rest[0], rest[1:])
    elif what == "refused":
        refused(rest[0], int(rest[1]))
    elif what == "idle":
        idle(rest[0], int(rest[1]), float(rest[2]))
    elif what == "announce":
        announce(rest[0], int(rest[1]))
    elif what == "hold":
        mode = rest[1] if rest[1] in ("--bound-only", "--full") else ""
        hold(float(rest[0]), mode, rest[2:] if mode else rest[1:])
    else:
        sys.exit("unknown: " + what)


if __name__ == "__main__":
    main()
