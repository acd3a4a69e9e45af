#!/usr/bin/env python3
"""Orders through one address while a server behind it is killed (scripts/cluster-demo --failover-check).

Each client is a dealer of its own and, round after round, empties its basket, puts in one line
whose quantity marks the round, and sends the order. After a while one server process is killed.
A call whose connection broke is taken up on a new connection (HAProxy gives it a living server)
as a dealer would: the basket is looked at before a line is added again (adding is not
idempotent), and an order whose answer was lost is sent again (the server stores one order for
two sends of one basket). At the end the database is read: every round's line is stored in
exactly one order, acknowledged or not, and every acknowledged order is among them.
"""

import argparse
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from load_server import Client, ServerFailure, v_double, v_int, v_record, v_str  # noqa: E402

DEALERS = ["DEMO", "EGE", "MARMARA", "AKDENIZ", "CUKUROVA", "KARADENIZ", "DOGU"]


def psql(uri, sql):
    out = subprocess.run(["psql", "-X", "-A", "-t", "-d", uri, "-c", sql], check=True, capture_output=True, text=True)
    return [line.split("|") for line in out.stdout.split("\n") if line]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--database", required=True)
    ap.add_argument("--kill-pid", type=int, required=True)
    ap.add_argument("--clients", type=int, default=6)
    ap.add_argument("--rounds", type=int, default=25)
    args = ap.parse_args()

    kind, company = psql(args.database, "SELECT TURID, SIRANO FROM kargo_firma ORDER BY SIRANO LIMIT 1")[0]
    delivery = psql(args.database, "SELECT ID FROM teslim ORDER BY ID LIMIT 1")[0][0]
    stock = psql(args.database, "SELECT STOKNO, BARKOD, KDV, FIYAT FROM stok ORDER BY STOKNO LIMIT 1")[0]
    stokno, code, vat, price = int(stock[0]), stock[1], float(stock[2]), float(stock[3])
    first_order = int(psql(args.database, "SELECT COALESCE(MAX(IDNO), 0) FROM siparis")[0][0])

    acknowledged = {}  # (carino, quantity) -> True
    rounds = set()  # every (carino, quantity) a client went through
    retries = [0]
    failures = []
    lock = threading.Lock()

    def with_retry(state, op, *params, already_done=None):
        for attempt in range(20):
            try:
                if state["c"] is None:
                    state["c"] = Client(args.port, state["user"], timeout=20)
                    if attempt > 0 and already_done and already_done(state["c"]):
                        return 1
                return state["c"].call(op, *params)
            except ServerFailure:
                raise
            except Exception:
                with lock:
                    retries[0] += 1
                try:
                    if state["c"]:
                        state["c"].close()
                except Exception:
                    pass
                state["c"] = None
                time.sleep(0.2 * (attempt + 1))
        raise RuntimeError("no server answered %s" % op)

    def worker(index):
        # Each dealer's connections speak for that dealer, as the client's do after its login.
        state = {"c": None, "user": DEALERS[index % len(DEALERS)]}
        try:
            rec = with_retry(state, "BuyukGetir", v_str("VORPA-" + DEALERS[index % len(DEALERS)]))
            f = rec["fields"]
            carino, user = f["FCARINO"], f["FSirano"]
            for r in range(args.rounds):
                quantity = 1000 + r
                with lock:
                    rounds.add((carino, quantity))
                with_retry(state, "SepetHepsiniSil", v_record(rec))
                in_basket = lambda c, q=quantity: any(
                    row["MIKTAR"] == q for row in c.call("SepetVer2", v_int(carino)))
                with_retry(state, "SepetEkle2", v_record(rec), v_int(carino), v_int(stokno), v_str(code), v_str(""),
                           v_double(quantity), v_double(vat), v_double(price), v_double(0), v_int(user), v_int(0),
                           v_double(0), v_double(0), v_double(0), already_done=in_basket)
                if with_retry(state, "SiparisKaydet", v_record(rec), v_int(carino), v_int(int(delivery)),
                              v_int(int(kind)), v_str("failover"), v_int(user), v_int(int(company))):
                    with lock:
                        acknowledged[(carino, quantity)] = True
                time.sleep(0.05)
        except Exception as e:
            with lock:
                failures.append("client %d: %r" % (index, e))

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(args.clients)]
    for t in threads:
        t.start()
    time.sleep(1.5)
    os.kill(args.kill_pid, signal.SIGKILL)
    print("killed server process %d during the run" % args.kill_pid)
    for t in threads:
        t.join(timeout=300)

    rows = psql(args.database,
                "SELECT o.CARINO, l.MIKTAR, COUNT(*) FROM siparis o JOIN siparis_satir l ON l.SIPARISNO = o.IDNO"
                " WHERE o.IDNO > %d GROUP BY o.CARINO, l.MIKTAR" % first_order)
    stored = {(int(c), int(float(q))): int(n) for c, q, n in rows}
    twice = [k for k, n in stored.items() if n > 1]
    lost = [k for k in sorted(rounds) if stored.get(k, 0) != 1]
    strays = [k for k in stored if k not in rounds]
    print("orders acknowledged: %d, stored: %d, calls sent again after a broken connection: %d"
          % (len(acknowledged), sum(stored.values()), retries[0]))
    if failures:
        print("clients that gave up:", failures[:5])
    if twice:
        print("stored twice:", twice[:5])
    if lost:
        print("rounds not stored exactly once:", lost[:5])
    if strays:
        print("orders that no round sent:", strays[:5])
    ok = (not twice and not lost and not strays and not failures and len(rounds) == args.clients * args.rounds
          and all(stored.get(k) == 1 for k in acknowledged))
    print("FAILOVER CHECK:", "OK" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
