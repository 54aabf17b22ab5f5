#!/usr/bin/env python3
"""Writes a large text DirectX file for the open-to-first-frame measurements.

    bench/make_xfile.py SIDE_X SIDE_Y OUT.x

A grid of SIDE_X x SIDE_Y vertices with one quad between each four neighbours, written the way
exporters write: six decimals, one vertex or face per line, with per-vertex normals and texture
coordinates, as one mesh at the top level (no frame: such a file fills the model, one point per
vertex). 700 x 700 gives 490 000 vertices, 488 601 quads and about 75 MB.
"""
import sys


def main():
    cols, rows, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    n = cols * rows
    quads = (cols - 1) * (rows - 1)
    with open(path, "w") as out:
        w = out.write
        w("xof 0303txt 0032\n\n")
        w(" Mesh grid {\n  %d;\n" % n)
        lines = []
        for r in range(rows):
            for c in range(cols):
                lines.append("  %f;%f;%f;" % (c * 0.125 - 40.0, r * 0.125 - 40.0, 0.25 * ((c * 7 + r * 13) % 17) - 1.5))
        w(",\n".join(lines) + ";\n")
        w("  %d;\n" % quads)
        faces = []
        for r in range(rows - 1):
            for c in range(cols - 1):
                a = r * cols + c
                faces.append("  4;%d,%d,%d,%d;" % (a, a + cols, a + cols + 1, a + 1))
        face_text = ",\n".join(faces) + ";\n"
        w(face_text)
        w("  MeshNormals {\n   %d;\n" % n)
        w(",\n".join("   0.000000;0.000000;-1.000000;" for _ in range(n)) + ";\n")
        w("   %d;\n" % quads)
        w(face_text)
        w("  }\n  MeshTextureCoords {\n   %d;\n" % n)
        w(",\n".join("   %f;%f;" % (c / (cols - 1), r / (rows - 1)) for r in range(rows) for c in range(cols)) + ";\n")
        w("  }\n }\n")


if __name__ == "__main__":
    main()
