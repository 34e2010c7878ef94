#!/usr/bin/env python3
"""costly_xml.py <folder> <bytes>: writes three documents of at most <bytes> bytes each
that cost the XML parser far more than their size, one way each:

  attributes.xml  one element with sqrt(bytes / 2) attributes whose long names differ
                  only in their last 6 bytes: the parser's search for a duplicate
                  compares each new name with every one before it, byte by byte
  siblings.xml    "<a/>" over and over: every 4 bytes become an element
  unknowns.xml    "<!>" over and over: every 3 bytes become a node

At 67108864 bytes (64 MiB) these are 5,793 attributes with names of 11.5 KB, 16.7 M
elements and 22 M unknown nodes. The loaders must refuse them as damaged, at a cost in
proportion to their size; the tests, the fuzz seeds and the measurements all take them
from here.
"""
import math
import os
import sys

SUFFIX = 6  # the bytes in which the attribute names differ


def attributes(size):
    count = max(1, round(math.sqrt(size / 2)))
    framing = len("<a/>")
    name = max(SUFFIX + 1, (size - framing) // count - len(' =""'))
    while count > 1 and framing + count * (name + len(' =""')) > size:
        count -= 1
    prefix = b"n" * (name - SUFFIX)
    parts = [b"<a"]
    for index in range(count):
        parts.append(b" " + prefix + b"%06d" % index + b'=""')
    parts.append(b"/>")
    return b"".join(parts)


def main():
    folder, size = sys.argv[1], int(sys.argv[2])
    documents = {
        "attributes.xml": attributes(size),
        "siblings.xml": b"<a/>" * (size // 4),
        "unknowns.xml": b"<!>" * (size // 3),
    }
    os.makedirs(folder, exist_ok=True)
    for name, body in documents.items():
        assert len(body) <= size, name
        with open(os.path.join(folder, name), "wb") as out:
            out.write(body)


if __name__ == "__main__":
    main()
