# Lists a compound file as an outside reader sees it, one line an element,
# sorted: "storage <path> <class id>" and "stream <path> <bytes in hex>". The
# root is the storage with the empty path.
import sys

import olefile


def main(path):
    lines = []
    with olefile.OleFileIO(path) as ole:
        lines.append("storage  " + ole.root.clsid)
        for entry in ole.listdir(streams=True, storages=True):
            name = "/".join(entry)
            if ole.get_type(entry) == olefile.STGTY_STORAGE:
                lines.append("storage " + name + " " + ole.getclsid(entry))
            else:
                lines.append("stream " + name + " " + ole.openstream(entry).read().hex())
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
