#!/usr/bin/python3
"""Writes the update-package fixtures that extract_package_test.cpp reads.

Real-world archives come from Python's zipfile and the zip tool; damaged and unusual ones are
built byte by byte (build_zip) or patched after the fact. Usage: make_package_fixtures.py OUT
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

OUT = sys.argv[1]


def raw_deflate(data, level=6):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def build_zip(entries, comment=b"", prefix=b""):
    """entries: dicts with name (bytes), data (bytes as stored), and optional method, crc,
    size (uncompressed), flags, extra, local_signature. Offsets are those of the archive without
    the prefix, as a self-extracting stub would leave them."""
    body, central = b"", b""
    for e in entries:
        name, data = e["name"], e["data"]
        method, flags = e.get("method", 0), e.get("flags", 0)
        crc = e.get("crc", zlib.crc32(e.get("plain", data)))
        size = e.get("size", len(e.get("plain", data)))
        extra = e.get("extra", b"")
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", e.get("local_signature", 0x04034B50), 20, flags, method,
                            0, 0, crc, len(data), size, len(name), len(extra)) + name + extra + data
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0, 0, crc,
                               len(data), size, len(name), 0, 0, 0, 0, 0, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                      len(body), len(comment)) + comment
    return prefix + body + central + end


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def stored(name, data, **kw):
    return dict(name=name, data=data, **kw)


def deflated(name, plain, **kw):
    return dict(name=name, data=raw_deflate(plain), plain=plain, method=8, **kw)


def patch(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def end_record(data):
    return data.rindex(b"PK\x05\x06")


def central_entry(data, index=0):
    at = data.index(b"PK\x01\x02")
    for _ in range(index):
        at = data.index(b"PK\x01\x02", at + 4)
    return at


def main():
    os.makedirs(OUT, exist_ok=True)
    exe = b"MZ" + bytes(range(256)) * 40
    page = b"<!doctype html><title>Vantri</title>" * 50

    # A package as the maker's tools write it: folders, skipped parts, other top folders.
    with zipfile.ZipFile(os.path.join(OUT, "ok_zipfile.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("VantriSupport/", b"")
        z.writestr("VantriSupport/VantriSupport.exe", exe)
        z.writestr("VantriSupport/web/index.html", page)
        z.writestr("VantriSupport/web/empty.txt", b"")
        z.writestr("VantriSupport/tools/helper.exe", b"tool")
        z.writestr("VantriSupport/Data/settings.ini", b"[x]")
        z.writestr("VantriSupport/DATA", b"a file named DATA is skipped too")
        z.writestr("Other/readme.txt", b"not ours")
        z.writestr("vantrisupport/wrong-case.txt", b"not ours")
        z.writestr(zipfile.ZipInfo("VantriSupport/stored.bin"), b"stored " * 100)
        z.writestr("VantriSupport/ñandú.txt", "ñ".encode())

    # The zip tool: deflated at the highest level and stored, with its extra fields.
    with tempfile.TemporaryDirectory() as tmp:
        top = os.path.join(tmp, "VantriSupport")
        os.makedirs(os.path.join(top, "web", "img"))
        os.makedirs(os.path.join(top, "tools"))
        with open(os.path.join(top, "VantriSupport.exe"), "wb") as f:
            f.write(exe)
        with open(os.path.join(top, "web", "index.html"), "wb") as f:
            f.write(page)
        with open(os.path.join(top, "web", "img", "logo.bin"), "wb") as f:
            f.write(os.urandom(3000))
        with open(os.path.join(top, "tools", "sign.py"), "wb") as f:
            f.write(b"print()")
        for name, level in (("ok_zip_tool_deflated.zip", "-9"), ("ok_zip_tool_stored.zip", "-0")):
            subprocess.run(["zip", "-q", "-r", level, os.path.join(OUT, name), "VantriSupport"],
                           cwd=tmp, check=True)
        subprocess.run(["zip", "-q", "-P", "secret", os.path.join(OUT, "encrypted.zip"),
                        "VantriSupport/VantriSupport.exe"], cwd=tmp, check=True)

    # Data in front of the archive whose offsets were not adjusted (a self-extracting stub).
    with open(os.path.join(OUT, "ok_zip_tool_deflated.zip"), "rb") as f:
        write("ok_prepended.zip", b"MZ stub " * 512 + f.read())

    small = [stored(b"VantriSupport/a.txt", b"alpha")]
    write("ok_comment_65535.zip", build_zip(small, comment=b"c" * 65535))
    # One byte more after a full-length comment puts the end record out of reach.
    write("comment_too_long.zip", build_zip(small, comment=b"c" * 65535) + b"c")
    write("not_a_zip.bin", b"this is not an archive at all, just text" * 10)
    write("tiny.bin", b"PK\x05\x06")
    write("empty.zip", build_zip([]))
    write("only_wrong_case.zip", build_zip([stored(b"vantrisupport/a.txt", b"x"),
                                            stored(b"VANTRISUPPORT/b.txt", b"y")]))
    write("backslashes.zip", build_zip([stored(b"VantriSupport\\tools\\helper.exe", b"tool"),
                                        stored(b"VantriSupport\\bin\\app.exe", b"app")]))
    write("names.zip", build_zip([
        stored(b"VantriSupport/\x80\xa4\xe1.txt", b"cp437"),                 # code page 437
        stored("VantriSupport/ünï.txt".encode(), b"utf8", flags=0x800),     # UTF-8 flag
        stored(b"VantriSupport/bad\xffname.txt", b"invalid", flags=0x800),   # invalid UTF-8
        stored(b"VantriSupport/cut.txt\x00junk", b"zero"),                   # ends at a zero
        stored(b"VantriSupport/double//slash.txt", b"slashes"),
    ]))

    good = build_zip(small + [stored(b"VantriSupport/b.txt", b"bravo")])
    write("zip64_total.zip", patch(good, end_record(good) + 10, "<H", 0xFFFF))
    write("zip64_offset.zip", patch(good, end_record(good) + 16, "<I", 0xFFFFFFFF))
    write("zip64_size.zip", patch(good, central_entry(good, 1) + 24, "<I", 0xFFFFFFFF))
    write("zip64_local_offset.zip", patch(good, central_entry(good) + 42, "<I", 0xFFFFFFFF))
    write("directory_before_start.zip", patch(good, end_record(good) + 16, "<I", 0x10000))
    write("bad_central_magic.zip", patch(good, central_entry(good, 1), "<I", 0x02014B51))
    write("missing_entry.zip", patch(patch(good, end_record(good) + 10, "<H", 3),
                                     end_record(good) + 8, "<H", 3))
    write("name_past_end.zip", patch(good, central_entry(good, 1) + 28, "<H", 0x8000))
    write("bad_local_magic.zip", build_zip(small + [stored(b"VantriSupport/b.txt", b"bravo",
                                                           local_signature=0x04034B00)]))
    write("local_extra_past_end.zip", build_zip(small + [stored(b"VantriSupport/b.txt", b"bravo",
                                                                extra=b"\x00" * 4)]))
    data = bytearray(open(os.path.join(OUT, "local_extra_past_end.zip"), "rb").read())
    at = data.index(b"PK\x03\x04", 4)
    struct.pack_into("<H", data, at + 28, 0xFFFF)
    write("local_extra_past_end.zip", bytes(data))
    write("bad_crc.zip", build_zip(small + [stored(b"VantriSupport/b.txt", b"bravo", crc=1234)]))
    write("bzip2.zip", build_zip([stored(b"VantriSupport/a.bz2", b"BZh9", method=12)]))
    write("encrypted_flag.zip", build_zip([stored(b"VantriSupport/secret.txt", b"x", flags=1)]))
    write("deflate_error.zip", build_zip([dict(name=b"VantriSupport/x.bin", data=b"\x07\x00",
                                               method=8, crc=0, size=10)]))
    write("deflate_truncated.zip", build_zip([dict(name=b"VantriSupport/x.bin",
                                                   data=raw_deflate(page)[:40], method=8,
                                                   crc=zlib.crc32(page), size=len(page))]))

    # An entry that inflates far past the size it declares.
    bomb = b"\x00" * (32 << 20)
    write("bomb.zip", build_zip([stored(b"VantriSupport/first.txt", b"kept"),
                                 deflated(b"VantriSupport/bomb.bin", bomb, size=1000)]))
    # The same bytes with their true size are fine.
    write("ok_big.zip", build_zip([deflated(b"VantriSupport/zeros.bin", bomb)]))

    # Packages of the in-app install tests, with the executable they carry.
    new_exe = b"MZ new build " + bytes(range(256)) * 64
    write("install_new.exe", new_exe)
    write("install_new.zip", build_zip([deflated(b"VantriSupport/VantriSupport.exe", new_exe),
                                        stored(b"VantriSupport/manual/es.md", b"# Manual"),
                                        stored(b"VantriSupport/data/settings.ini", b"[x]")]))
    write("install_other.zip", build_zip([deflated(b"VantriSupport/VantriSupport.exe",
                                                   b"MZ someone else's build " * 100)]))
    write("install_no_exe.zip", build_zip([stored(b"VantriSupport/readme.txt", b"no program here")]))
    # Zip bombs: an entry that claims 600 MiB, and one block of 16 MiB of zeros named by 40
    # directory entries (overlapping entries, 640 MiB in all).
    write("bomb_claimed.zip", build_zip([deflated(b"VantriSupport/VantriSupport.exe", b"MZ", size=600 << 20)]))
    zeros = b"\x00" * (16 << 20)
    block = raw_deflate(zeros, 9)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, zlib.crc32(zeros), len(block),
                        len(zeros), 1, 0) + b"z" + block
    central = b""
    for i in range(40):
        name = b"VantriSupport/part%02d.bin" % i
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, zlib.crc32(zeros),
                               len(block), len(zeros), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 40, 40, len(central), len(local), 0)
    write("bomb_overlapping.zip", local + central + end)

    # Names refused for the whole package, even under the skipped tools folder.
    refused = {
        "dotdot": b"VantriSupport/../evil.exe",
        "dotdot_tools": b"VantriSupport/tools/../../evil.exe",
        "dot": b"VantriSupport/./a.txt",
        "colon": b"VantriSupport/C:evil.exe",
        "stream": b"VantriSupport/a.txt:hidden",
        "leading_slash": b"VantriSupport//etc/passwd",
        "backslash_dotdot": b"VantriSupport\\..\\evil.exe",
        "trailing_dot": b"VantriSupport/web./a.txt",
        "trailing_space": b"VantriSupport/a.exe ",
        "device": b"VantriSupport/con",
        "device_extension": b"VantriSupport/web/Com1.tar.gz",
        "device_space": b"VantriSupport/NUL .txt",
        "device_lpt": b"VantriSupport/lpt9.log",
        "control": b"VantriSupport/a\x01b.txt",
        "question": b"VantriSupport/a?b.txt",
        "star": b"VantriSupport/*.txt",
        "pipe": b"VantriSupport/a|b",
        "quote": b'VantriSupport/a"b',
        "angle": b"VantriSupport/<a>",
    }
    for key, name in refused.items():
        write(f"refused_{key}.zip", build_zip([stored(b"VantriSupport/first.txt", b"first"),
                                               stored(name, b"x")]))
    # Lookalikes that are fine.
    write("ok_lookalikes.zip", build_zip([stored(n, b"x") for n in (
        b"VantriSupport/console.txt", b"VantriSupport/com10.txt", b"VantriSupport/lpt0",
        b"VantriSupport/.hidden", b"VantriSupport/a..b", b"VantriSupport/nul_", b"VantriSupport/auxx")]))


main()
