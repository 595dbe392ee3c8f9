# Lists a compound file as python3-olefile reads it: one line per storage ("path/")
# and per stream ("path<TAB>size<TAB>md5 of the bytes read").
import hashlib
import sys

import olefile

ole = olefile.OleFileIO(sys.argv[1])
lines = []


def walk(entry, parents):
    # The directory tree as olefile built it, walked without name look-ups.
    for kid in entry.kids:
        names = parents + [kid.name]
        path = "/".join(names)
        if kid.entry_type == olefile.STGTY_STORAGE:
            lines.append(path + "/")
            walk(kid, names)
        else:
            data = ole.openstream(names).read()
            lines.append("%s\t%d\t%s" % (path, kid.size, hashlib.md5(data).hexdigest()))


walk(ole.root, [])
sys.stdout.buffer.write(("\n".join(sorted(lines)) + "\n").encode("utf-8"))
