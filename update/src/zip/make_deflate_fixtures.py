#!/usr/bin/python3
"""Writes raw DEFLATE streams made by zlib for inflate_test.cpp: several inputs at every level
(0 gives stored blocks) with the default, fixed-code, Huffman-only and run-length strategies,
and a flushed stream with several blocks. Usage: make_deflate_fixtures.py OUT"""
import os
import random
import sys
import zlib

OUT = sys.argv[1]
rng = random.Random(7)
words = "update package signature remote support window session version folder file".split()
text = " ".join(rng.choice(words) for _ in range(30000)).encode()
inputs = {
    "empty": b"",
    "byte": b"A",
    "text": text,
    "random": bytes(rng.getrandbits(8) for _ in range(40000)),
    "runs": b"".join(bytes([rng.getrandbits(8)]) * rng.randint(1, 300) for _ in range(600)),
    "mixed": text[:20000] + bytes(rng.getrandbits(8) for _ in range(5000)) + text[:20000],
}
strategies = {"default": zlib.Z_DEFAULT_STRATEGY, "fixed": zlib.Z_FIXED,
              "huffman": zlib.Z_HUFFMAN_ONLY, "rle": zlib.Z_RLE}

os.makedirs(OUT, exist_ok=True)
for name, data in inputs.items():
    with open(os.path.join(OUT, name + ".raw"), "wb") as f:
        f.write(data)
    for level in range(10):
        for sname, strategy in strategies.items():
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
            with open(os.path.join(OUT, f"{name}.{level}.{sname}.deflate"), "wb") as f:
                f.write(c.compress(data) + c.flush())
    # Full flushes between pieces: stored empty blocks between compressed ones.
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    out = b""
    for i in range(0, len(data), 7000):
        out += c.compress(data[i:i + 7000]) + c.flush(zlib.Z_FULL_FLUSH)
    with open(os.path.join(OUT, f"{name}.flushed.default.deflate"), "wb") as f:
        f.write(out + c.flush())
