#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpora of the fuzz targets from tables of the cases the
unit tests use. Each seed is laid out the way its target reads its input;
run again after changing a table (the files are committed)."""
import hashlib
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- sb_zdbcNative: two bytes choose the buffer size, then the statement ----
STATEMENTS = [
    b"SELECT a FROM t WHERE b = {d '2024-03-07'}",
    b"{D '2024-03-07'}", b"{FN ucase(x)}", b"{Call p}", b"{call p}", b"{call p(1)}",
    b"{d'2024-03-07'}", b"{t'10:20:30'}", b"{t '10:20:30'}", b"{ts '2024-03-07 10:20:30'}",
    b"{fn f('}')}", b"'a{d}b'", b'"x{fn y}"', b"'unclosed", b'"unclosed',
    b"select 1 --", b"select 1 --(", b"select 1 -", b"a - b -- c", b"{esc", b"{escape '\\'}",
    b"{escape  'x'  } tail", b"{oj a left outer join b on a.x = b.x}",
    b"abc{d '2024-03-07'}", b"c_data [x] [y] st x {d '1'}", b"C_DATA ST {", b"cc_data", b"c_dat",
    b"c_data", b"c_data s", b"c_data [", b"c-{d '2024-03-07'}",
    b"--(*vendor(X),product(Y) fn ucase(x)*)--", b"--(* VENDOR (X) , PRODUCT (Y) fn ucase(x)}",
    b"--(*vendor(a(b),product(c) d '2024-03-07' *)--", b"--(*vendor x", b"---(*", b"--(x",
    b"{fn a**)--} b", b"{fn a*)-x}", b"{fn a*)}", b"{fn a*",
    b"abcdefgh", b"", b"{\td '2024-03-07'}", b"{\r", b"{\nd '2024-03-07'}",
    b"x\x80\xff'\x90'", b"{ d '1' }{ t '2' }{ts'3'}",
]
for s in STATEMENTS:
    write("native", struct.pack("<H", 2 * len(s) + 7) + s)
for size in (16, 10, 9, 5, 1, 0):
    write("native", struct.pack("<H", size) + b"abcdefgh")

# ---- the front ends: flags, types, room, format, separator, offset mode,
# ---- length mode, then the value bytes --------------------------------------
TYPES = ["CHAR", "VARCHAR", "WCHAR", "WVARCHAR", "BINARY", "VARBINARY", "BOOLEAN", "TINYINT", "SMALLINT",
         "INTEGER", "BIGINT", "REAL", "FLOAT", "DOUBLE", "DATE", "TIME", "TIMESTAMP", "LONGVARCHAR",
         "LONGWVARCHAR", "LONGVARBINARY", "none0", "none15", "none19", "none23", "none24"]
T = {name: i for i, name in enumerate(TYPES)}
FORMATS = {"MDY": 0, "YMD": 1, "DMY": 2}


def convert(src, dst, cap, value, fmt="YMD", sep=b"-", length_mode=0, flags=2, offset_mode=0):
    room = cap if cap < 40 else 0x8000 | cap
    write("convert", bytes([flags, T[src], T[dst]]) + struct.pack("<H", room) +
          bytes([FORMATS[fmt]]) + sep + bytes([offset_mode, length_mode]) + value)


def wide(text):
    return b"".join(bytes([c, 0]) for c in text)


TEXTS = [b"127", b"-128", b"128", b"12.50", b"1e3", b"TRUE", b"False", b"0.5", b"1.0", b"2", b"1e400", b"+",
         b".", b"", b"  42", b"42 ", b"123456", b"1234567", b"0.000001", b"1e38", b"1e39", b"1e-37",
         b"123456789012345", b"1234567890123456", b"1e308", b"1e309", b"nan", b"-0.5e-3",
         b"2024-03-07", b" 2021-3-7", b"'2021-03-07'", b"date '2021-03-07'", b"DaTe'2021-03-07'",
         b"2021-02-31", b"0000-01-01", b"10:20:30", b"10:20", b"9:5", b"10:20:30.25", b"24:00:00",
         b"time '10:20:30.123456'", b"2024-03-07 10:20:30", b"2021-03-0710:20:30", b"2021-03-07T10:20:30",
         b"@ '2024-03-07 10:20:30.5'", b"0A1b", b"0x0A1B", b"0X0a1b", b"0x", b"ABC", b"0x1", b"0G", b"A1B2C3"]
NUMERIC = ["BOOLEAN", "TINYINT", "SMALLINT", "INTEGER", "BIGINT", "REAL", "DOUBLE"]
DATETIME = ["DATE", "TIME", "TIMESTAMP"]


def targets_for(text):
    """The targets a text is meant for, and the text kinds."""
    if b":" in text or text.count(b"-") >= 2:
        return DATETIME + ["WCHAR"]
    if text[:2].lower() == b"0x" or text in (b"0A1b", b"ABC", b"0G", b"A1B2C3"):
        return ["BINARY", "CHAR"]
    return NUMERIC


for i, text in enumerate(TEXTS):
    for target in targets_for(text):
        cap = {"DATE": 8, "TIME": 8, "TIMESTAMP": 16, "BINARY": 8, "WCHAR": 24, "CHAR": 6}.get(target, 16)
        convert("VARCHAR", target, cap, text)
        if i % 3 == 0 or target in DATETIME:
            convert("WVARCHAR", target, cap, wide(text))

ints = [("BOOLEAN", "<B", [0, 1, 200, 255]), ("TINYINT", "<b", [-128, -1, 0, 1, 127]),
        ("SMALLINT", "<h", [-32768, -129, 128, 32767]), ("INTEGER", "<i", [-2147483648, 16777217, 2147483647]),
        ("BIGINT", "<q", [-9223372036854775808, 2147483648, 9007199254740993])]
for name, fmt, values in ints:
    for v in values:
        for target, cap in (("CHAR", 12), ("CHAR", 11), ("CHAR", 1), ("WCHAR", 8), ("BOOLEAN", 1),
                            ("TINYINT", 1), ("REAL", 4), ("BINARY", 100)):
            convert(name, target, cap, struct.pack(fmt, v))
for v in (123.456, 12345.6, -1.5, 1e20, 0.0001, 0.00001, -2.5, 127.9, -128.5, 2147483647.9, 2.0 ** 63, 3.5e38,
          1e-50, float("nan"), float("inf"), -0.0, 1e300, 5e-324):
    for target, cap in (("CHAR", 4), ("CHAR", 8), ("CHAR", 30), ("WCHAR", 9), ("WCHAR", 1), ("TINYINT", 1),
                        ("INTEGER", 4), ("BIGINT", 8), ("REAL", 4)):
        convert("DOUBLE", target, cap, struct.pack("<d", v))
        convert("REAL", target, cap, struct.pack("<f", v) if abs(v) < 3.4e38 or v != v else struct.pack("<f", 1e20))

date = (2024 << 9) | (3 << 5) | 7
time = (10 << 27) | (20 << 21) | (30 << 15) | 5
for fmt, sep in (("MDY", b"/"), ("YMD", b"-"), ("DMY", b".")):
    for cap in (11, 10, 22, 8, 0):
        convert("DATE", "CHAR", cap, struct.pack("<I", date), fmt, sep)
        convert("DATE", "WCHAR", cap, struct.pack("<I", date), fmt, sep)
        convert("TIMESTAMP", "CHAR", cap + 10, struct.pack("<II", date, time), fmt, sep)
        convert("TIMESTAMP", "WCHAR", cap + 30, struct.pack("<II", date, time), fmt, sep)
for cap in (9, 8, 6, 18):
    convert("TIME", "CHAR", cap, struct.pack("<I", time))
    convert("TIME", "WCHAR", cap, struct.pack("<I", time))
convert("DATE", "CHAR", 20, struct.pack("<iHH", 12345, 2, 31), length_mode=2)
convert("TIME", "CHAR", 20, struct.pack("<HHHH", 23, 59, 59, 7), length_mode=2)
convert("TIMESTAMP", "CHAR", 40, struct.pack("<iHHHHHH", 5, 3, 7, 10, 20, 30, 65535), length_mode=2)
for target in ("DATE", "TIMESTAMP", "TIME"):
    convert("DATE", target, 8, struct.pack("<I", date))
    convert("TIME", target, 8, struct.pack("<I", time))
    convert("TIMESTAMP", target, 8, struct.pack("<II", date, time))
for cap in (20, 7, 2, 40, 14, 5):
    convert("VARBINARY", "CHAR", cap, b"\x01\xab\xff")
    convert("VARBINARY", "WCHAR", cap, b"\x01\xab\xff")
for target in ("INTEGER", "DOUBLE", "DATE", "TIMESTAMP", "BINARY"):
    convert("VARBINARY", target, 8, b"\x01\x02\x03\x04\x05\x06\x07\x08")
convert("LONGVARCHAR", "CHAR", 5, b"0123456789", length_mode=1)
convert("VARCHAR", "CHAR", 5, b"0123456789", offset_mode=2 | (4 << 2))
convert("none24", "CHAR", 5, b"x")
convert("VARCHAR", "none15", 5, b"x")
convert("WVARCHAR", "CHAR", 8, wide(b"abcdefgh"), flags=2 | 8)
# A zero separator ends a date's text at its first field.
convert("DATE", "WCHAR", 8, struct.pack("<I", date), "DMY", b"\0")
convert("TIMESTAMP", "CHAR", 32, struct.pack("<II", date, time), "YMD", b"\0")
# Values in the record of odd lengths (past 16 refused), empty values without a pointer.
convert("INTEGER", "CHAR", 12, struct.pack("<i", 7), length_mode=3 | (3 << 2))
convert("INTEGER", "BINARY", 12, struct.pack("<i", 7), length_mode=3 | (20 << 2))
convert("BINARY", "CHAR", 12, b"", length_mode=3)
convert("CHAR", "INTEGER", 12, b"", length_mode=3)

# ---- piecewise: kind, room count, rooms, queries, value ----------------------
KINDS = {"narrow": 0, "wide": 1, "binary": 2, "narrow_to_wide": 3, "wide_to_narrow": 4, "hex": 5, "wide_hex": 6,
         "decode": 7, "wide_decode": 8}
MIN_ROOM = {"narrow": 1, "wide": 2, "binary": 1, "narrow_to_wide": 2, "wide_to_narrow": 1, "hex": 5, "wide_hex": 10,
            "decode": 1, "wide_decode": 1}


def pieces(kind, rooms, value, queries=0):
    """queries: for the decoding kinds, the prefix and case of the digits."""
    write("piecewise", bytes([KINDS[kind], len(rooms) - 1] + [r - MIN_ROOM[kind] for r in rooms] + [queries]) + value)


pieces("narrow", [5], b"0123456789")
pieces("narrow", [1], b"ab")
pieces("narrow", [11, 12], b"0123456789", queries=1)
pieces("narrow", [2, 7, 3], b"")
pieces("wide", [6], wide(b"abc"))
pieces("wide", [2], wide(b"ab"))
pieces("wide", [7], wide(b"abcd"), queries=3)
pieces("binary", [4], bytes(range(10)))
pieces("binary", [1, 30], b"\x00\x01\x00")
pieces("narrow_to_wide", [6], b"abc")
pieces("narrow_to_wide", [3, 9], b"\xe9t\xe9")
pieces("wide_to_narrow", [4], wide(b"abcdefgh"))
pieces("wide_to_narrow", [1, 3], b"a\x00\xac\x20z\x00")
pieces("hex", [20], b"\x01\xab\xff")
pieces("hex", [7], b"\x01\xab\xff", queries=5)
pieces("hex", [5, 6], bytes(range(0, 256, 17)))
pieces("wide_hex", [40], b"\x01\xab\xff")
pieces("wide_hex", [14], b"\x01\xab\xff", queries=9)
pieces("wide_hex", [10], b"")
pieces("decode", [2], b"\x0a\x1b\xa1\xb2\xc3", queries=1)
pieces("decode", [1, 4], bytes(range(0, 256, 9)), queries=4 | 8)
pieces("wide_decode", [3], b"\x1a\x2b", queries=3)
pieces("wide_decode", [7], b"", queries=0)

# ---- text to double: form, then the text ---------------------------------------
for text in (b"1.5", b"nan", b"NaN", b"NAN", b"+inf", b"Inf", b"INF", b"-inf", b"-INF", b"abc", b"", b"1e308",
             b"1e309", b"1e-400", b"0x1p3", b"  -0.0", b"1,5", b"infinity", b" nan", b"nan(12)", b"12.50",
             b"-0.5e-3", b"4.9406564584124654e-324", b"2.2250738585072011e-308", b"9007199254740993",
             b"+.5", b"\t\n7"):
    for form in (0, 1):
        write("double", bytes([form]) + text)
    write("double", bytes([2]) + wide(text))
write("double", bytes([2]) + "1\u00b75\u20ac".encode("utf-16-le"))
write("double", bytes([3]) + wide(b"1.5"))
