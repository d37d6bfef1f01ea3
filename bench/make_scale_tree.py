#!/usr/bin/env python3
"""Makes the trees of the scale benchmarks: empty *.wav files only.

  make_scale_tree.py DIR --files N [--per-folder 50] [--subfolders 10]
      a tree filled breadth first: every folder holds per-folder files and
      up to subfolders folders, until N files are made.
  make_scale_tree.py DIR --wide N
      one folder holding N subfolders, each with one file.

The tree is made beside DIR and renamed to DIR when it is complete, with
DIR.done written last, so a tree that was cut short is never reused. An
existing DIR.done with the same arguments leaves everything as it is.
"""

import argparse
import os
import shutil
import sys


def make_tree(root, files, per_folder, subfolders):
    """Breadth first: a folder is made only when it gets files."""
    folders = [root]
    parent, children = 0, 0
    made = 0
    os.mkdir(root)
    while True:
        folder = folders[-1]
        for i in range(min(per_folder, files - made)):
            open(os.path.join(folder, "s%02d.wav" % i), "wb").close()
            made += 1
        if made >= files:
            return made, len(folders)
        if children == subfolders:
            parent, children = parent + 1, 0
        sub = os.path.join(folders[parent], "d%d" % children)
        children += 1
        os.mkdir(sub)
        folders.append(sub)


def make_wide(root, count):
    os.mkdir(root)
    for i in range(count):
        sub = os.path.join(root, "d%05d" % i)
        os.mkdir(sub)
        open(os.path.join(sub, "s.wav"), "wb").close()
    return count, count + 1


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("dir")
    p.add_argument("--files", type=int)
    p.add_argument("--per-folder", type=int, default=50)
    p.add_argument("--subfolders", type=int, default=10)
    p.add_argument("--wide", type=int)
    a = p.parse_args()
    if (a.files is None) == (a.wide is None) or a.per_folder < 1 or a.subfolders < 1:
        p.error("give either --files or --wide")

    root = os.path.abspath(a.dir)
    stamp = root + ".done"
    args = "wide %d" % a.wide if a.wide is not None else "files %d per-folder %d subfolders %d" % (
        a.files, a.per_folder, a.subfolders)
    if os.path.isdir(root) and os.path.isfile(stamp) and open(stamp).read() == args:
        print("reusing %s (%s)" % (root, args))
        return 0

    partial = root + ".partial"
    for old in (partial, root):
        shutil.rmtree(old, ignore_errors=True)
    if os.path.exists(stamp):
        os.remove(stamp)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    if a.wide is not None:
        files, folders = make_wide(partial, a.wide)
    else:
        files, folders = make_tree(partial, a.files, a.per_folder, a.subfolders)
    os.rename(partial, root)
    with open(stamp, "w") as f:
        f.write(args)
    print("made %s: %d files in %d folders" % (root, files, folders))
    return 0


if __name__ == "__main__":
    sys.exit(main())
