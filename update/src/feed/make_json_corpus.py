#!/usr/bin/python3
"""Writes a JSON corpus for canonical_json_test.cpp: one document per line of corpus.jsonl,
written loosely (spaces, unsorted keys, escapes), and on the same line of canonical.txt the
text the signing side produces for it:
json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).
Many floats, since their text form is where JSON writers differ. Usage: make_json_corpus.py OUT"""
import json
import math
import os
import random
import struct
import sys

OUT = sys.argv[1]
rng = random.Random(2024)


def random_float():
    kind = rng.randrange(8)
    if kind == 0:  # any finite bit pattern
        while True:
            x = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
            if math.isfinite(x):
                return x
    if kind == 1:  # around the switch to exponents
        return rng.choice([1, -1]) * rng.uniform(1, 10) * 10.0 ** rng.choice([-6, -5, -4, -3, 14, 15, 16, 17])
    if kind == 2:  # exact powers and near-integers
        return float(10 ** rng.randrange(-10, 25)) if rng.random() < 0.5 else float(rng.randrange(-10**6, 10**6))
    if kind == 3:  # short decimals
        return round(rng.uniform(-1000, 1000), rng.randrange(0, 6))
    if kind == 4:
        return rng.choice([0.0, -0.0, 0.1, 0.5, 1e-4, 1e-5, 1.5e-7, 1e15, 1e16, 1e22, 5e-324,
                           2.2250738585072014e-308, 1.7976931348623157e308, 123456789.125,
                           1234567890123456.0, 9007199254740993.0])
    if kind == 5:
        return rng.uniform(-1, 1) * 2.0 ** rng.randrange(-1074, 1024)
    if kind == 6:
        return rng.random()
    return float(rng.getrandbits(53)) * 2.0 ** rng.randrange(-60, 60)


def random_string():
    pool = ["a", "b", "Z", "é", "ñ", "€", "😀", "\u2028", "\u2029", "\x7f", '"', "\\", "/",
            "\n", "\t", "\r", "\b", "\f", "\x00", "\x01", "\x1f", " ", "e", "z", "中"]
    return "".join(rng.choice(pool) for _ in range(rng.randrange(0, 8)))


def random_value(depth=0):
    kind = rng.randrange(10 if depth < 4 else 7)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.choice([0, -1, 1, 2**63 - 1, -2**63, 2**64 - 1, rng.randrange(-10**18, 10**18)])
    if kind in (3, 4, 5):
        return random_float()
    if kind == 6:
        return random_string()
    if kind == 7:
        return [random_value(depth + 1) for _ in range(rng.randrange(0, 5))]
    return {random_string(): random_value(depth + 1) for _ in range(rng.randrange(0, 6))}


def loose(value):
    """The document as a feed might write it: spaces, stored order, \\u escapes."""
    return json.dumps(value, indent=rng.choice([None, 1]), ensure_ascii=rng.random() < 0.5).replace("\n", " ")


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "corpus.jsonl"), "w", encoding="utf-8") as corpus, \
        open(os.path.join(OUT, "canonical.txt"), "w", encoding="utf-8") as canonical:
    values = [random_float() for _ in range(3000)] + [random_value() for _ in range(2000)]
    values += [{"b": [1, 2.5, "ñ"], "a": None}, {"é": 1, "e": 2, "z": 3}, "x"]
    for value in values:
        corpus.write(loose(value) + "\n")
        canonical.write(json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + "\n")
