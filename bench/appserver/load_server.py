#!/usr/bin/env python3
"""Load and abuse run against a reference server on loopback.

Starts vorpa-appserver on a fresh database in a temporary folder with the open-file limit the
server gets on a common system (1024 unless --nofile says otherwise), then, each step bounded in
count and time:

  1. idle figures (threads, resident memory);
  2. 16 clients x 500 mixed basket calls: errors, calls/s, p50/p99;
  3. 2,000 simultaneous connection attempts: how they were answered, server still up;
  4. 1,000 idle sockets: threads and memory while they are held, a new client served;
  5. 3 half-sent frames announcing 190 MB each: memory while they are held;
  6. 500 pipelined searches whose answers are never read: memory;
  7. a half-sent web request: seconds until the server drops it (capped);
  8. the server is still up and serves a login.

The web-side floods (step "webflood", also run by default), each while the remote-call port is
asked for a login now and then:

  9. a 128 MiB POST to the access request form and a 64 MiB URL: answer, seconds, the server's
     peak resident memory while they are sent (--post-mb / --url-mb change the sizes);
 10. "Connection: close": seconds the server keeps the socket after its answer (capped);
 11. 300 slow clients sending their request a byte a second, then the same with the attacker
     reconnecting whenever it is dropped: how many of 46 picture requests were answered; the
     attacker connects from --attacker-address (127.0.0.2: another address than the pictures',
     as on a real network; "" for the same one);
 12. with --tls (an EC certificate is made with openssl): a partial TLS ClientHello under
     --read-timeout 3 (seconds held), 700 of them (sockets still open after 10 s), and whether
     TLS 1.2 accepts ECDHE-ECDSA-AES128-SHA (a SHA-1 MAC).

--server-as-mb N runs the server under an address-space limit of N MiB (as a small machine or a
container would), to show whether a large request can end the process.

Usage: bench/appserver/load_server.py --server build/appserver/vorpa-appserver [--quick]
Prints one line per figure; exit code 1 when the server died or a new client was not served.
"""

import argparse
import json
import os
import resource
import select
import selectors
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time

# --- wire -------------------------------------------------------------------------------------

def text(s):
    b = s.encode("utf-8")
    return struct.pack(">I", len(b)) + b


def hello(workstation="", user="", password=""):
    """A version 3 greeting: who is calling (a workstation only when no user is given)."""
    # options 1: nothing compressed, which this client could not read (and on loopback gains nothing)
    body = struct.pack(">B4sH", 1, b"VRPA", 3) + text(workstation) + text(user) + text(password) + b"\x01"
    return struct.pack(">I", len(body)) + body


HELLO = hello()
# The sample users' passwords (SampleData.cpp).
PASSWORDS = {"DEMO": "1234", "EGE": "2222", "MARMARA": "3333", "KARADENIZ": "4444", "AKDENIZ": "5555",
             "CUKUROVA": "6666", "TRAKYA": "7777", "DOGU": "8888", "SATIS": "4321", "MUDUR": "9999"}


def v_int(n):
    return b"\x01" + struct.pack(">i", n)


def v_double(x):
    return b"\x03" + struct.pack(">d", x)


def v_str(s):
    return b"\x04" + text(s)


def v_record(obj):
    return b"\x06" + text(json.dumps(obj, ensure_ascii=False, separators=(",", ":")))


def call_frame(call_id, op, params):
    body = b"\x03" + struct.pack(">I", call_id) + text("TServerMethods1." + op) + struct.pack(">H", len(params))
    body += b"".join(params)
    return struct.pack(">I", len(body)) + body


def recv_exact(sock, n):
    parts = []
    while n:
        chunk = sock.recv(min(n, 1 << 20))
        if not chunk:
            raise ConnectionError("closed by server")
        parts.append(chunk)
        n -= len(chunk)
    return b"".join(parts)


def recv_frame(sock):
    (length,) = struct.unpack(">I", recv_exact(sock, 4))
    return recv_exact(sock, length)


class Reader:
    def __init__(self, data):
        self.d = data
        self.p = 0

    def take(self, n):
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def text(self):
        return self.take(self.u32()).decode("utf-8")

    def value(self):
        tag = self.u8()
        if tag == 0:
            return None
        if tag == 1:
            return struct.unpack(">i", self.take(4))[0]
        if tag == 2:
            return struct.unpack(">q", self.take(8))[0]
        if tag == 3:
            return struct.unpack(">d", self.take(8))[0]
        if tag == 4:
            return self.text()
        if tag == 5:
            return self.u8() == 1
        if tag == 6:
            return json.loads(self.text())
        if tag in (7, 8):
            return self.table()
        if tag == 9:
            return self.take(self.u32())
        raise ValueError("tag %d" % tag)

    def table(self):
        cols = [(self.text(), self.u8()) for _ in range(self.u16())]
        rows = []
        for _ in range(self.u32()):
            row = {}
            for name, kind in cols:
                if self.u8() == 0:
                    row[name] = None
                    continue
                if kind == 1:
                    row[name] = struct.unpack(">i", self.take(4))[0]
                elif kind == 2:
                    row[name] = struct.unpack(">q", self.take(8))[0]
                elif kind in (3, 5):
                    row[name] = struct.unpack(">d", self.take(8))[0]
                elif kind == 4:
                    row[name] = self.text()
                elif kind == 6:
                    row[name] = self.u8() == 1
                else:
                    row[name] = self.take(self.u32())
            rows.append(row)
        return rows


class ServerFailure(Exception):
    pass


class Client:
    def __init__(self, port, user="DEMO", timeout=60):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.sock.sendall(hello("VORPA-" + user, user, PASSWORDS[user]))
        body = recv_frame(self.sock)
        if body[0] != 2:
            raise ServerFailure(Reader(body[5:]).text() if body[0] == 5 else "no welcome")
        self.next_id = 1

    def call(self, op, *params):
        self.sock.sendall(call_frame(self.next_id, op, list(params)))
        self.next_id += 1
        body = recv_frame(self.sock)
        r = Reader(body)
        kind = r.u8()
        r.u32()
        if kind == 5:
            raise ServerFailure(r.text())
        outs = [r.value() for _ in range(r.u16())]
        return r.value()

    def close(self):
        self.sock.close()


# --- the server process -------------------------------------------------------------------------

def proc_status(pid):
    info = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                info[key] = value.strip()
    except FileNotFoundError:
        return None
    if "VmRSS" not in info:  # the process has ended and not yet been reaped
        return None
    return {"threads": int(info["Threads"]), "rss_mb": int(info["VmRSS"].split()[0]) / 1024.0,
            "fds": len(os.listdir("/proc/%d/fd" % pid))}


def start_server(exe, folder, nofile, extra, as_mb=0):
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        if as_mb:
            resource.setrlimit(resource.RLIMIT_AS, (as_mb << 20, as_mb << 20))

    args = [exe, "--database", os.path.join(folder, "load.db"), "--port", "0", "--web-port", "0",
            "--listen", "127.0.0.1", "--quiet", "--catalogue-size", "2000"] + extra
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=open(os.path.join(folder, "server.log"), "w"),
                            preexec_fn=limit, text=True)
    deadline = time.time() + 120
    while time.time() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if line.startswith("listening"):
            parts = dict(p.split("=") for p in line.split()[1:] if "=" in p)
            return proc, int(parts["tcp"]), int(parts["web"])
    proc.kill()
    raise SystemExit("server did not start; see " + os.path.join(folder, "server.log"))


def report(name, **figures):
    print("%-28s %s" % (name, "  ".join("%s=%s" % kv for kv in figures.items())), flush=True)


def alive(proc):
    return proc.poll() is None


# --- the steps ----------------------------------------------------------------------------------

DEALERS = ["DEMO", "EGE", "MARMARA", "KARADENIZ", "AKDENIZ", "CUKUROVA", "DOGU"]


def basket_load(port, clients, calls):
    probe = Client(port)
    session = probe.call("BuyukGetir", v_str("VORPA-DEMO"))
    stock = probe.call("VorpaStokAraGetir", v_str("FILTRE"), v_record(session))
    if len(stock) < 5:
        stock = probe.call("VorpaStokAraGetir", v_str(""), v_record(session))
    items = [(row["STOK_STOKNO"], row["BARKOD"], row["KDV"], row["FIYAT"]) for row in stock[:20]]
    probe.close()

    latencies = []
    errors = []
    lock = threading.Lock()

    def worker(index):
        mine = []
        try:
            c = Client(port, DEALERS[index % len(DEALERS)])
            rec = c.call("BuyukGetir", v_str("VORPA-" + DEALERS[index % len(DEALERS)]))
            f = rec["fields"]
            carino, user = f["FCARINO"], f["FSirano"]
            for i in range(calls):
                stokno, code, vat, price = items[(index + i) % len(items)]
                t0 = time.perf_counter()
                try:
                    step = i % 10
                    if step < 4:
                        c.call("SepetEkle2", v_record(rec), v_int(carino), v_int(stokno), v_str(code), v_str(""),
                               v_double(1), v_double(vat), v_double(price), v_double(0), v_int(user), v_int(0),
                               v_double(0), v_double(0), v_double(0))
                    elif step < 7:
                        c.call("SepetVer2", v_int(carino))
                    elif step < 9:
                        c.call("BalonGetir", v_record(rec))
                    else:
                        c.call("SepetHepsiniSil", v_record(rec))
                except ServerFailure as e:
                    with lock:
                        errors.append(str(e))
                mine.append(time.perf_counter() - t0)
            c.close()
        except Exception as e:  # a transport failure ends this client
            with lock:
                errors.append("transport: %r" % e)
        with lock:
            latencies.extend(mine)

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(clients)]
    t0 = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=600)
    elapsed = time.perf_counter() - t0
    latencies.sort()
    p = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))] * 1000 if latencies else float("nan")
    report("basket %dx%d" % (clients, calls), calls=len(latencies), errors=len(errors),
           calls_per_s="%.0f" % (len(latencies) / elapsed), p50_ms="%.1f" % p(0.50), p99_ms="%.1f" % p(0.99),
           seconds="%.1f" % elapsed)
    if errors:
        print("    first errors:", errors[:3])


def connect_many(port, count, greet, timeout=30.0):
    """Opens count sockets at once; returns (sockets, outcome counts)."""
    sel = selectors.DefaultSelector()
    socks = []
    outcome = {"welcome": 0, "failure": 0, "closed": 0, "refused": 0, "no_answer": 0}
    failures = {}
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect_ex(("127.0.0.1", port))
        except OSError:
            outcome["refused"] += 1
            s.close()
            continue
        socks.append(s)
        sel.register(s, selectors.EVENT_WRITE, {"state": "connect", "buf": b""})
    pending = len(socks)
    deadline = time.time() + timeout
    while pending and time.time() < deadline:
        for key, mask in sel.select(timeout=0.5):
            s, data = key.fileobj, key.data
            if data["state"] == "connect":
                if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
                    outcome["refused"] += 1
                    sel.unregister(s)
                    pending -= 1
                    continue
                if greet:
                    try:
                        s.send(HELLO)
                    except OSError:
                        outcome["closed"] += 1
                        sel.unregister(s)
                        pending -= 1
                        continue
                data["state"] = "read"
                sel.modify(s, selectors.EVENT_READ, data)
                continue
            try:
                chunk = s.recv(4096)
            except OSError:
                chunk = b""
            if not chunk:
                outcome["closed"] += 1
                sel.unregister(s)
                pending -= 1
                continue
            data["buf"] += chunk
            buf = data["buf"]
            if len(buf) >= 5 and len(buf) >= 4 + struct.unpack(">I", buf[:4])[0]:
                if buf[4] == 2:
                    outcome["welcome"] += 1
                else:
                    outcome["failure"] += 1
                    msg = Reader(buf[9:]).text() if buf[4] == 5 else "?"
                    failures[msg] = failures.get(msg, 0) + 1
                sel.unregister(s)
                pending -= 1
        if not greet:
            break
    outcome["no_answer"] = pending
    for key in list(sel.get_map().values()):
        sel.unregister(key.fileobj)
    return socks, outcome, failures


def served(port):
    try:
        c = Client(port, timeout=20)
        rec = c.call("BuyukGetir", v_str("VORPA-DEMO"))
        c.close()
        return bool(rec and rec["fields"].get("FVarmi"))
    except Exception as e:
        return "no (%s)" % e



# --- the web side -------------------------------------------------------------------------------

def http_status(head):
    try:
        return int(head.split(b" ", 2)[1])
    except (IndexError, ValueError):
        return 0


def web_get(web, path, timeout=20.0):
    """One GET on its own connection; the status (0: no answer) and the body, read by its
    Content-Length (a server that keeps the connection open is not waited for)."""
    try:
        s = socket.create_connection(("127.0.0.1", web), timeout=timeout)
        s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        data = b""
        deadline = time.time() + timeout
        length = None
        while time.time() < deadline:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            head, sep, body = data.partition(b"\r\n\r\n")
            if sep and length is None:
                for line in head.split(b"\r\n")[1:]:
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        length = int(value.strip())
            if length is not None and len(body) >= length:
                break
        s.close()
        head, _, body = data.partition(b"\r\n\r\n")
        return http_status(head), body
    except (OSError, ValueError):
        return 0, b""


class PeakMemory:
    """Samples the server's resident memory every 50 ms while a step runs."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0.0
        self.stop = False
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop:
            st = proc_status(self.pid)
            if st:
                self.peak = max(self.peak, st["rss_mb"])
            time.sleep(0.05)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop = True
        self.thread.join()


def big_request(proc, web, head, body_mb):
    """Sends head then body_mb MiB of body (or nothing) while watching for the answer, as a browser
    does, and stops sending once it has come; the answer's status, seconds, bytes sent, and the
    server's peak memory above what it held before."""
    before = proc_status(proc.pid)["rss_mb"]
    t0 = time.time()
    sent = 0
    status = 0
    payload = memoryview(head + b"a" * (body_mb << 20))
    with PeakMemory(proc.pid) as peak:
        try:
            s = socket.create_connection(("127.0.0.1", web), timeout=60)
            s.setblocking(False)
            data = b""
            deadline = time.time() + 120
            sending = True
            while time.time() < deadline and b"\r\n\r\n" not in data:
                readable, writable, _ = select.select([s], [s] if sending else [], [], 1.0)
                if readable:
                    try:
                        chunk = s.recv(65536)
                    except (BlockingIOError, InterruptedError):
                        chunk = None
                    except OSError:
                        break
                    if chunk == b"":
                        break
                    if chunk:
                        data += chunk
                if writable and sending:
                    try:
                        sent += s.send(payload[sent:sent + (1 << 20)])
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        sending = False
                    if sent >= len(payload):
                        sending = False
            status = http_status(data)
            s.close()
        except OSError:
            pass
        time.sleep(0.5)
    return status, time.time() - t0, sent, peak.peak - before


def slow_clients(web, count, seconds, reconnect, pictures, stock, source):
    """count sockets each sending a request a byte a second for seconds, reconnecting when dropped
    if asked; meanwhile `pictures` picture requests spread over the time. Returns answered, asked,
    the attacker's reconnects."""
    request = b"GET /resimgoster.ashx?id=%d HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " % stock + b"a" * 200 + b"\r\n\r\n"
    stop = time.time() + seconds
    reconnects = [0]

    def open_one():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if source:
            s.bind((source, 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", web))
        return [s, 0]

    def attacker():
        socks = [open_one() for _ in range(count)]
        while time.time() < stop:
            for entry in socks:
                s, pos = entry
                try:
                    if s.send(request[pos % len(request):pos % len(request) + 1]) == 1:
                        entry[1] += 1
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    s.close()
                    if reconnect:
                        entry[0], entry[1] = open_one()
                        reconnects[0] += 1
            time.sleep(1.0)
        for s, _ in socks:
            s.close()

    t = threading.Thread(target=attacker)
    t.start()
    time.sleep(2)
    answered = 0
    for _ in range(pictures):
        status, body = web_get(web, "/resimgoster.ashx?id=%d" % stock, timeout=10)
        if status == 200 and body[:2] == b"\xff\xd8":
            answered += 1
        time.sleep(max(0.0, (seconds - 4) / pictures - 0.05))
    t.join()
    return answered, pictures, reconnects[0]


def tls_files(folder):
    cert, key = os.path.join(folder, "ec.pem"), os.path.join(folder, "ec.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


PARTIAL_HELLO = b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"  # a record of 512 bytes, 6 sent


def tls_steps(a, folder):
    cert, key = tls_files(folder)
    tls_folder = os.path.join(folder, "tls")
    os.makedirs(tls_folder, exist_ok=True)
    proc, port, web = start_server(a.server, tls_folder, a.nofile,
                                   ["--tls-cert", cert, "--tls-key", key, "--read-timeout", "3"])
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=90)
        s.sendall(PARTIAL_HELLO)
        t0 = time.time()
        try:
            while s.recv(4096):
                pass
            held = "%.1f" % (time.time() - t0)
        except socket.timeout:
            held = ">90"
        s.close()
        report("partial TLS ClientHello", read_timeout_s=3, held_s=held)

        socks = []
        for _ in range(700):
            try:
                c = socket.create_connection(("127.0.0.1", port), timeout=5)
                c.sendall(PARTIAL_HELLO)
                socks.append(c)
            except OSError:
                pass
        time.sleep(10)
        still = 0
        for c in socks:
            c.setblocking(False)
            try:
                if c.recv(1) != b"":
                    still += 1
            except BlockingIOError:
                still += 1
            except OSError:
                pass
            c.close()
        report("700 partial ClientHellos", sent=len(socks), open_after_10s=still, up=alive(proc))

        for cipher in ("ECDHE-ECDSA-AES128-SHA", "ECDHE-ECDSA-AES128-GCM-SHA256"):
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            ctx.check_hostname = False
            ctx.verify_mode = ssl.CERT_NONE
            ctx.maximum_version = ssl.TLSVersion.TLSv1_2
            ctx.set_ciphers(cipher + ":@SECLEVEL=0")
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
                    with ctx.wrap_socket(raw) as t:
                        accepted = t.cipher()[0]
            except (ssl.SSLError, OSError) as e:
                accepted = "refused"
            report("TLS 1.2 " + cipher, answer=accepted)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        ctx.minimum_version = ssl.TLSVersion.TLSv1_3
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
                with ctx.wrap_socket(raw) as t:
                    report("TLS 1.3", answer="%s %s" % (t.version(), t.cipher()[0]))
        except (ssl.SSLError, OSError) as e:
            report("TLS 1.3", answer="refused (%s)" % e)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()


def web_floods(a, proc, port, web, scale, database):
    # A stock with a picture, read from the server's own database (WAL: reading alongside is safe).
    import sqlite3
    with sqlite3.connect("file:%s?mode=ro" % database, uri=True, timeout=30) as db:
        stock = db.execute("SELECT MIN(STOKNO) FROM stok WHERE RESIM = 1").fetchone()[0]
    if web_get(web, "/resimgoster.ashx?id=%d" % stock)[0] != 200:
        report("web floods", skipped="no picture served for stock %d before the floods" % stock)
        return

    post_mb = max(1, a.post_mb // scale)
    head = (b"POST /formmailgonder.aspx?id=PC-1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n" % (post_mb << 20))
    status, secs, sent, grew = big_request(proc, web, head, post_mb)
    report("%d MiB POST" % post_mb, status=status, seconds="%.1f" % secs, sent_mb="%.0f" % (sent / 1048576.0),
           peak_above_idle_mb="%.0f" % grew, up=alive(proc))
    if not alive(proc):
        return
    url_mb = max(1, a.url_mb // scale)
    head = b"GET /tesvarkart.html?carino=" + b"1" * (url_mb << 20) + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    status, secs, sent, grew = big_request(proc, web, head, 0)
    report("%d MiB URL" % url_mb, status=status, seconds="%.1f" % secs, sent_mb="%.1f" % (sent / 1048576.0),
           peak_above_idle_mb="%.0f" % grew,
           up=alive(proc))
    if not alive(proc):
        return
    report("  remote-call port", served=served(port))

    s = socket.create_connection(("127.0.0.1", web), timeout=45)
    s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
    t0 = time.time()
    answered = None
    try:
        data = b""
        while True:
            c = s.recv(4096)
            if not c:
                break
            data += c
            if answered is None and b"</html>" in data:
                answered = time.time()
        held = "%.1f" % (time.time() - (answered or t0))
    except socket.timeout:
        held = ">45"
    s.close()
    report("Connection: close", closed_after_answer_s=held)

    slow = 300 // scale
    for reconnect in (False, True):
        answered, asked, again = slow_clients(web, slow, 30, reconnect, 46, stock, a.attacker_address)
        report("%d slow clients%s" % (slow, " reconnecting" if reconnect else ""), source=a.attacker_address or "127.0.0.1",
               pictures_served="%d/%d" % (answered, asked),
               reconnects=again, up=alive(proc))
        report("  remote-call port", served=served(port) if alive(proc) else "server died")
        time.sleep(3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--nofile", type=int, default=1024)
    ap.add_argument("--quick", action="store_true", help="smaller counts, for a quick look")
    ap.add_argument("--steps", default="basket,flood,idle,half,unread,web,webflood",
                    help="which steps to run (comma-separated)")
    ap.add_argument("--post-mb", type=int, default=128, help="size of the large POST (MiB)")
    ap.add_argument("--url-mb", type=int, default=64, help="size of the large URL (MiB)")
    ap.add_argument("--server-as-mb", type=int, default=0, help="address-space limit of the server (MiB)")
    ap.add_argument("--tls", action="store_true", help="also the TLS handshake and cipher steps")
    ap.add_argument("--attacker-address", default="127.0.0.2",
                    help="loopback address the slow clients connect from (empty: the same as the pictures')")
    ap.add_argument("server_args", nargs="*", help="extra server options after --")
    a = ap.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))

    scale = 10 if a.quick else 1
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        proc, port, web = start_server(a.server, folder, a.nofile, a.server_args, a.server_as_mb)
        died = []

        def ensure(proc, port, web):
            # A server that died is started again so that the later steps still give figures.
            if alive(proc):
                return proc, port, web
            died.append(proc.returncode)
            report("server died", exit_code=proc.returncode, restarting=True)
            return start_server(a.server, folder, a.nofile, a.server_args, a.server_as_mb)

        try:
            time.sleep(1)
            report("idle", **proc_status(proc.pid))

            steps = set(a.steps.split(","))
            if "basket" in steps:
                basket_load(port, 16, 500 // scale)
                report("after basket", **proc_status(proc.pid))

            socks, outcome, failures = [], {}, {}
            if "flood" in steps:
                socks, outcome, failures = connect_many(port, 2000 // scale, greet=True)
                report("2000 connection attempts", up=alive(proc), **outcome)
                for msg, n in failures.items():
                    print("    %d x %s" % (n, msg))
                report("  while held", **(proc_status(proc.pid) or {"dead": 1}))
            for s in socks:
                s.close()
            time.sleep(2)
            proc, port, web = ensure(proc, port, web)

            socks = []
            if "idle" in steps:
                socks, outcome, _ = connect_many(port, 1000 // scale, greet=True)
                time.sleep(1)
                report("1000 idle sockets", up=alive(proc), welcomed=outcome["welcome"],
                       **(proc_status(proc.pid) or {"dead": 1}))
                report("  new client served", served=served(port) if alive(proc) else "server died")
            for s in socks:
                s.close()
            time.sleep(2)
            report("after idle sockets", **(proc_status(proc.pid) or {"dead": 1}))
            proc, port, web = ensure(proc, port, web)

            if alive(proc) and "half" in steps:
                before = proc_status(proc.pid)["rss_mb"]
                half = []
                for _ in range(3):
                    s = socket.create_connection(("127.0.0.1", port), timeout=10)
                    s.sendall(HELLO)
                    recv_frame(s)
                    s.settimeout(60)
                    s.sendall(struct.pack(">I", 190 * 1000 * 1000) + b"\x03")
                    chunk = b"\0" * (1 << 20)
                    try:
                        for _ in range(180 // scale):  # 180 MiB: the 190 MB message stays unfinished
                            s.sendall(chunk)
                    except OSError:
                        pass
                    half.append(s)
                time.sleep(1)
                st = proc_status(proc.pid)
                report("3 half-sent 190 MB frames", up=alive(proc), rss_mb=st["rss_mb"] if st else "dead",
                       above_idle_mb="%.0f" % ((st["rss_mb"] - before) if st else 0))
                for s in half:
                    s.close()
                time.sleep(1)
            proc, port, web = ensure(proc, port, web)

            if alive(proc) and "unread" in steps:
                before = proc_status(proc.pid)["rss_mb"]
                c = Client(port)
                rec = c.call("BuyukGetir", v_str("VORPA-DEMO"))
                frames = b"".join(call_frame(i + 100, "VorpaStokAraGetir", [v_str(""), v_record(rec)])
                                  for i in range(500 // scale))
                c.sock.settimeout(20)
                sent = 0
                try:
                    view = memoryview(frames)
                    while sent < len(frames):
                        sent += c.sock.send(view[sent:])
                except OSError:
                    pass
                time.sleep(8)
                st = proc_status(proc.pid)
                report("500 unread answers", up=alive(proc), sent_kb=sent // 1024,
                       rss_mb=st["rss_mb"] if st else "dead",
                       above_before_mb="%.0f" % ((st["rss_mb"] - before) if st else 0))
                c.close()
                time.sleep(1)

            if alive(proc) and "web" in steps:
                s = socket.create_connection(("127.0.0.1", web), timeout=45)
                s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
                t0 = time.time()
                try:
                    while s.recv(4096):
                        pass
                    held = "%.1f" % (time.time() - t0)
                except socket.timeout:
                    held = ">45"
                s.close()
                report("half-sent web request", dropped_after_s=held)

            proc, port, web = ensure(proc, port, web)
            if alive(proc) and "webflood" in steps:
                web_floods(a, proc, port, web, scale, os.path.join(folder, "load.db"))
                report("after web floods", **(proc_status(proc.pid) or {"dead": 1}))
            proc, port, web = ensure(proc, port, web)
            if a.tls:
                tls_steps(a, folder)

            result = served(port) if alive(proc) else "server died"
            report("end", up=alive(proc), new_client_served=result, **(proc_status(proc.pid) or {}))
            ok = alive(proc) and result is True and not died
            if died:
                report("server deaths", count=len(died))
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
