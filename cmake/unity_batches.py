#!/usr/bin/python3
"""Groups a library's source files into batches that compile as one unit.

Files sharing a translation unit see each other's private names. Where two files
define the same name, the unit would not compile; where one file's private helper
has the name of a function another file calls, the call could quietly pick the
helper as a better overload. So two files go into one batch only when neither
defines a name at file scope that the other defines, and neither's private names
are mentioned by the other or by the project's headers it includes; a file that
defines macros or opens a namespace for everything after it stays alone.

Usage: unity_batches.py <batch size> <file>...
Prints one line per batch, its files separated by ":"; a file alone is a batch
of one.
"""

import os
import re
import sys

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
TYPE_NAME = re.compile(
    r"^(?:static\s+)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+"
    r"(?:\[\[[^\]]*\]\]\s*)?(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
USING_DECLARATION = re.compile(r"^using\s+[\w:]*::(\w+)\s*;")
NAMESPACE_ALIAS = re.compile(r"^namespace\s+(\w+)\s*=")
FUNCTION_POINTER = re.compile(r"^[\w:<>,\s\*&]*\(\s*\*\s*(\w+)\s*\)\s*\(")
TRAILING_NAME = re.compile(r"([\w:~]+)\s*$")
KEYWORDS = {"void", "struct", "class", "union", "enum", "const", "constexpr", "static",
            "inline", "auto", "int", "bool", "char", "unsigned", "long", "short",
            "double", "float", "return", "typedef", "sizeof", "decltype"}


def declared_name(line):
    """The name a declaration starting at the first column introduces, if any."""
    for pattern in (TYPE_NAME, ALIAS, USING_DECLARATION, NAMESPACE_ALIAS, FUNCTION_POINTER):
        match = pattern.match(line)
        if match:
            return match.group(1)
    if line.startswith("template"):
        # What follows the template's parameters on the same line is declared.
        depth = 0
        for at, letter in enumerate(line):
            depth += {"<": 1, ">": -1}.get(letter, 0)
            if letter == ">" and depth == 0:
                return declared_name(line[at + 1:].strip()) if line[at + 1:].strip() else None
        return None
    if line.startswith(("namespace", "extern", "using")):
        return None
    # The name ends where its parameters, value or body begin, outside the
    # brackets of a template's arguments (std::function<void(int)> kCall = ...).
    end, depth = len(line), 0
    for at, letter in enumerate(line):
        if letter == "<":
            depth += 1
        elif letter == ">" and depth > 0:
            depth -= 1
        elif depth == 0 and letter in "(={;[":
            end = at
            break
    prefix = line[:end]
    if "operator" in prefix:
        return "operator"
    match = TRAILING_NAME.search(prefix)
    if not match or "::" in match.group(1) or match.group(1) in KEYWORDS:
        # A member defined outside its class adds no name of its own.
        return None
    return match.group(1)


def scan(path):
    """(names defined at file scope, the private ones among them, every word, alone)"""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    # Lines inside block comments are prose, not declarations.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    defined, private = set(), set()
    alone = False
    namespaces = []
    for raw in text.splitlines():
        line = raw.split("//", 1)[0].rstrip()
        if line.startswith("#define") or line.startswith("using namespace"):
            alone = True
        if "Q_OBJECT" in line:
            alone = True
        if not line or not (line[0].isalpha() or line[0] == "_"):
            if raw.startswith("}") and namespaces and "namespace" in raw:
                namespaces.pop()
            continue
        if re.match(r"^namespace(\s+\w+)?\s*\{", line):
            namespaces.append("anonymous" if re.match(r"^namespace\s*\{", line) else "named")
            continue
        name = declared_name(line)
        if not name:
            continue
        defined.add(name)
        if "anonymous" in namespaces or line.startswith("static "):
            private.add(name)
    return defined, private, words_with_headers(path, text), alone


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
header_words = {}


def words_with_headers(path, text):
    """Every word of a file and of the project's headers it reaches."""
    words = set(IDENTIFIER.findall(text))
    for included in INCLUDE.findall(text):
        for folder in (os.path.dirname(path), ROOT):
            header = os.path.normpath(os.path.join(folder, included))
            if os.path.isfile(header):
                words |= words_of_header(header)
                break
    return words


def words_of_header(header):
    if header not in header_words:
        header_words[header] = set()  # a header reaching itself ends here
        with open(header, encoding="utf-8", errors="replace") as source:
            text = source.read()
        header_words[header] = words_with_headers(header, text)
    return header_words[header]


def clash(a, b):
    a_defined, a_private, a_words, _ = a
    b_defined, b_private, b_words, _ = b
    return bool(a_defined & b_defined or a_private & b_words or b_private & a_words)


def main():
    size = int(sys.argv[1])
    files = sorted(sys.argv[2:])
    scanned = {path: scan(path) for path in files}
    batches = []
    for path in files:
        if scanned[path][3]:
            batches.append([path])
            continue
        for batch in batches:
            if (len(batch) < size and not scanned[batch[0]][3]
                    and not any(clash(scanned[path], scanned[other]) for other in batch)):
                batch.append(path)
                break
        else:
            batches.append([path])
    for batch in batches:
        print(":".join(batch))


if __name__ == "__main__":
    main()
