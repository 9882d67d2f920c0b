"""Checks an executed notebook: no cell raised, and every PNG it shows
decodes as one, with something drawn on it (not one colour, and enough
pixels away from the background). usage: notebook_figure.py NOTEBOOK"""

import base64
import io
import sys

import nbformat
from PIL import Image


def main(path):
    notebook = nbformat.read(path, as_version=4)
    pngs = []
    for index, cell in enumerate(notebook.cells):
        for output in cell.get("outputs", []):
            if output.get("output_type") == "error":
                sys.exit(f"{path}: cell {index} raised {output['ename']}: {output['evalue']}")
            data = output.get("data", {})
            if "image/png" in data:
                pngs.append((index, base64.b64decode(data["image/png"])))
    if not pngs:
        sys.exit(f"{path}: no cell shows a PNG figure")
    for index, png in pngs:
        if not png.startswith(b"\x89PNG\r\n\x1a\n"):
            sys.exit(f"{path}: cell {index}: the figure is not a PNG")
        image = Image.open(io.BytesIO(png)).convert("L")
        width, height = image.size
        counts = image.histogram()  # pixels per grey level
        background = counts.index(max(counts))
        drawn = sum(n for level, n in enumerate(counts) if abs(level - background) > 32)
        if width < 100 or height < 100 or drawn < 0.01 * width * height:
            sys.exit(f"{path}: cell {index}: the figure ({width}x{height}) is blank: {drawn} pixels drawn")
        print(f"{path}: cell {index}: a {width}x{height} PNG, {100 * drawn / (width * height):.1f} % drawn")


if __name__ == "__main__":
    main(sys.argv[1])
