# Assembles a small compound file byte by byte, independently of the program's writer,
# so its reader can be checked against a file of version 3 (512-byte sectors) or
# version 4 (4096-byte sectors):
#
#   Root Entry
#     Note    stream, 700 bytes (mini stream)
#     Empty   stream, 0 bytes
#     Folder  storage
#       Big     stream, 10000 bytes (regular sectors)
#       Small   stream, 100 bytes (mini stream)
#
# Usage: handmade_cfb.py 3|4 OUTPUT
import struct
import sys

version = int(sys.argv[1])
sector_size = 512 if version == 3 else 4096
ENDOFCHAIN, FREESECT, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF

note = bytes((i * 7) % 251 for i in range(700))
small = b"small " * 16 + b"tail"
big = bytes((i * 13 + 5) % 256 for i in range(10000))


def sectors_for(n, unit):
    return (n + unit - 1) // unit


# Mini stream: Note at mini sector 0, Small right after it.
note_mini = sectors_for(len(note), 64)          # 11
small_mini = sectors_for(len(small), 64)        # 2
mini_stream = note.ljust(note_mini * 64, b"\0") + small.ljust(small_mini * 64, b"\0")

# Sector layout: 0 FAT, then directory, mini FAT, mini stream, Big.
entries_per_dir_sector = sector_size // 128
dir_sectors = sectors_for(6, entries_per_dir_sector)
fat_sector = 0
dir_start = 1
minifat_start = dir_start + dir_sectors
ministream_start = minifat_start + 1
ministream_sectors = sectors_for(len(mini_stream), sector_size)
big_start = ministream_start + ministream_sectors
big_sectors = sectors_for(len(big), sector_size)
total_sectors = big_start + big_sectors

fat = [FREESECT] * (sector_size // 4)
fat[fat_sector] = FATSECT


def chain(first, count):
    for k in range(count):
        fat[first + k] = first + k + 1 if k + 1 < count else ENDOFCHAIN


chain(dir_start, dir_sectors)
chain(minifat_start, 1)
chain(ministream_start, ministream_sectors)
chain(big_start, big_sectors)

minifat = [FREESECT] * (sector_size // 4)
for first, count in ((0, note_mini), (note_mini, small_mini)):
    for k in range(count):
        minifat[first + k] = first + k + 1 if k + 1 < count else ENDOFCHAIN


def entry(name, kind, color, left, right, child, start, size, size_high=0):
    encoded = name.encode("utf-16-le")
    return (encoded.ljust(64, b"\0")
            + struct.pack("<HBB", len(encoded) + 2, kind, color)
            + struct.pack("<III", left, right, child)
            + b"\0" * 16                     # class id
            + struct.pack("<I", 0)           # state bits
            + struct.pack("<QQ", 0, 0)       # creation and modification times
            + struct.pack("<III", start, size, size_high))


STORAGE, STREAM, ROOT = 1, 2, 5
RED, BLACK = 0, 1
# Ids: 0 root, 1 Empty, 2 Note, 3 Folder, 4 Big, 5 Small. Names order by length first:
# Note < Empty < Folder, so Empty is the tree's top with Note left and Folder right.
directory = b"".join([
    entry("Root Entry", ROOT, BLACK, NOSTREAM, NOSTREAM, 1, ministream_start, len(mini_stream)),
    # An old version 3 writer may leave the size's high half unset; readers ignore it.
    entry("Empty", STREAM, BLACK, 2, 3, NOSTREAM, ENDOFCHAIN, 0, 0x12345678 if version == 3 else 0),
    entry("Note", STREAM, BLACK, NOSTREAM, NOSTREAM, NOSTREAM, 0, len(note)),
    entry("Folder", STORAGE, BLACK, NOSTREAM, NOSTREAM, 4, 0, 0),
    entry("Big", STREAM, BLACK, NOSTREAM, 5, NOSTREAM, big_start, len(big)),
    entry("Small", STREAM, RED, NOSTREAM, NOSTREAM, NOSTREAM, note_mini, len(small)),
])
# Unused entries: all zero but for the three links.
unused = b"\0" * 68 + struct.pack("<III", NOSTREAM, NOSTREAM, NOSTREAM) + b"\0" * 48
directory = directory.ljust(dir_sectors * sector_size, b"\0")
for i in range(6, dir_sectors * entries_per_dir_sector):
    directory = directory[:i * 128] + unused + directory[(i + 1) * 128:]

header = b"".join([
    bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]),  # signature
    b"\0" * 16,                                               # class id
    struct.pack("<H", 0x003E),                                # minor version
    struct.pack("<H", version),                               # major version
    struct.pack("<H", 0xFFFE),                                # byte order
    struct.pack("<H", 9 if version == 3 else 12),             # sector shift
    struct.pack("<H", 6),                                     # mini sector shift
    b"\0" * 6,                                                # reserved
    struct.pack("<I", 0 if version == 3 else dir_sectors),    # directory sectors (v4 only)
    struct.pack("<I", 1),                                     # FAT sectors
    struct.pack("<I", dir_start),                             # first directory sector
    struct.pack("<I", 0),                                     # transaction signature
    struct.pack("<I", 4096),                                  # mini stream cutoff
    struct.pack("<I", minifat_start),                         # first mini FAT sector
    struct.pack("<I", 1),                                     # mini FAT sectors
    struct.pack("<I", ENDOFCHAIN),                            # first DIFAT sector
    struct.pack("<I", 0),                                     # DIFAT sectors
    struct.pack("<I", fat_sector),                            # DIFAT[0]
    struct.pack("<I", FREESECT) * 108,                        # DIFAT[1..108]
])
assert len(header) == 512
header = header.ljust(sector_size, b"\0")


def table(values):
    return b"".join(struct.pack("<I", v) for v in values)


body = [None] * total_sectors
body[fat_sector] = table(fat)
for k in range(dir_sectors):
    body[dir_start + k] = directory[k * sector_size:(k + 1) * sector_size]
body[minifat_start] = table(minifat)
padded_mini = mini_stream.ljust(ministream_sectors * sector_size, b"\0")
for k in range(ministream_sectors):
    body[ministream_start + k] = padded_mini[k * sector_size:(k + 1) * sector_size]
padded_big = big.ljust(big_sectors * sector_size, b"\0")
for k in range(big_sectors):
    body[big_start + k] = padded_big[k * sector_size:(k + 1) * sector_size]

with open(sys.argv[2], "wb") as out:
    out.write(header + b"".join(body))
