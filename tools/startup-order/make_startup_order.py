#!/usr/bin/env python3
"""Writes the order in which the linker lays out the app library's functions (app/app_startup.order).

The program touches only part of its code at start-up and in a first visit of each section; when
those functions lie scattered over the library, nearly every page of its code ends up resident.
Listed first and together, they fill few pages. The list comes from callgrind profiles of the
real program (a Release build), taken with mangled names:

    valgrind --tool=callgrind --demangle=no --compress-strings=no \\
             --callgrind-out-file=OUT build-rel/host/Tavik_Workspace

(for instance through bench_startup's -app with a wrapper script), a first dump once the shell
is at rest (callgrind_control -d), the last when the program ends after a tour of the sections:

    tools/startup-order/make_startup_order.py OUT.1 OUT > app/app_startup.order

Functions come in the order of the files given (start-up first), each file's in the order the
profile lists them; a function is listed once. Only functions of libApp.so are written. A name
that later leaves the code is skipped by the linker (the list then only needs a new run to
follow the code again; nothing breaks).
"""

import argparse
import re
import sys

NAME = re.compile(r'^\((\d+)\)(?: (.*))?$')


def functions_of(path, library):
    """The functions of `library` a callgrind file has costs for, in the file's order."""
    objects, functions = {}, {}

    def resolve(value, table):
        # Names may be compressed: "(id) name" the first time, "(id)" after.
        m = NAME.match(value)
        if not m:
            return value
        ident, name = m.group(1), m.group(2)
        if name is not None:
            table[ident] = name
            return name
        return table.get(ident, '')

    current = ''
    found = []
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            if line.startswith('ob='):
                current = resolve(line[3:].rstrip('\n'), objects)
            elif line.startswith('cob='):
                resolve(line[4:].rstrip('\n'), objects)
            elif line.startswith('cfn='):
                resolve(line[4:].rstrip('\n'), functions)
            elif line.startswith('fn='):
                name = resolve(line[3:].rstrip('\n'), functions)
                if current.endswith('/' + library) and name and not name.startswith('0x'):
                    found.append(name)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('profiles', nargs='+', help='callgrind output files, start-up first')
    parser.add_argument('--library', default='libApp.so')
    args = parser.parse_args()
    seen = set()
    out = []
    for path in args.profiles:
        for name in functions_of(path, args.library):
            if name not in seen:
                seen.add(name)
                out.append(name)
    if not out:
        sys.exit('no function of %s in the profiles' % args.library)
    sys.stdout.write(''.join(name + '\n' for name in out))


if __name__ == '__main__':
    main()
