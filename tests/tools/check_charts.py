#!/usr/bin/env python3
"""The charts (--format svg) read back: well-formed XML whose figures are the CSV's.

For the table, every cassette's curve carries exactly the CSV's cells (reading, minutes run) up to
the end of its tape, each point placed where the plot's ranges and area put it, and a cassette
whose cells end inside the table has its end marked at its last point. For the calibration, each
measured point, the model's figure at it and its deviation are the calibration's CSV figures, and
the model's curve is the table's CSV for the K found. Each chart is rendered by headless Chromium
(when installed) into OUTPUT_DIR as a PNG beside the SVG, for a person to look at.

Usage: check_charts.py path/to/spulenlauf OUTPUT_DIR
"""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

PROGRAM = sys.argv[1]
OUTPUT_DIR = sys.argv[2]
CONFIG_HOME = tempfile.TemporaryDirectory()
ENVIRONMENT = dict(os.environ, XDG_CONFIG_HOME=CONFIG_HOME.name)
SVG = "{http://www.w3.org/2000/svg}"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*arguments):
    result = subprocess.run([PROGRAM, *arguments], capture_output=True, check=False,
                            env=ENVIRONMENT)
    check(result.returncode == 0, f"{arguments}: status {result.returncode}: {result.stderr!r}")
    return result.stdout


def csv_records(*arguments):
    return list(csv.reader(io.StringIO(run(*arguments, "--format", "csv").decode("utf-8"),
                                       newline="")))


def pairs(text):
    return [tuple(pair.split(",")) for pair in text.split()]


class Plot:
    """A plot group's ranges and area: where a figure lies on the page."""

    def __init__(self, group):
        self.x = [float(v) for v in group.get("data-x").split()]
        self.y = [float(v) for v in group.get("data-y").split()]
        self.left, self.top, self.width, self.height = (
            float(v) for v in group.get("data-area").split())

    def place(self, x, y):
        return (self.left + (float(x) - self.x[0]) / (self.x[1] - self.x[0]) * self.width,
                self.top + self.height - (float(y) - self.y[0]) / (self.y[1] - self.y[0])
                * self.height)


def check_places(name, plot, figures, places):
    check(len(figures) == len(places), f"{name}: {len(places)} places for {len(figures)} figures")
    for figure, place in zip(figures, places):
        expected = plot.place(*figure)
        check(all(abs(float(p) - e) <= 0.006 for p, e in zip(place, expected)),
              f"{name}: {figure} placed at {place}, not {expected}")


def chart(name, *arguments):
    """The chart of the arguments, parsed; saved (and rendered) in OUTPUT_DIR."""
    document = run(*arguments, "--format", "svg")
    path = os.path.join(OUTPUT_DIR, name + ".svg")
    with open(path, "wb") as file:
        file.write(document)
    try:
        root = ElementTree.fromstring(document)
    except ElementTree.ParseError as error:
        check(False, f"{name}: not XML: {error}")
        return None
    check(root.tag == SVG + "svg" and root.get("width") == "297mm" and
          root.get("height") == "210mm", f"{name}: not an A4 landscape SVG document")
    check(b"<image" not in document and b"href" not in document and b"<style" not in document,
          f"{name}: refers to something outside itself")
    render(name, path)
    return root


def render(name, path):
    browser = shutil.which("chromium")
    if browser is None:
        print(f"{name}: no chromium, not rendered")
        return
    picture = os.path.join(OUTPUT_DIR, name + ".png")
    if os.path.exists(picture):
        os.remove(picture)
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--window-size=1123,794", "--screenshot=" + picture, "file://" + path],
                   capture_output=True, check=False, timeout=120)
    check(os.path.exists(picture) and os.path.getsize(picture) > 10000,
          f"{name}: chromium rendered no picture")
    print(f"{name}: rendered to {picture}")


def check_table(name, *arguments):
    root = chart(name, "--table", *arguments)
    if root is None:
        return
    records = csv_records("--table", *arguments)
    header, lines = records[0], records[1:]
    plot = Plot(root.find(f".//{SVG}g[@class='plot']"))
    curves = root.findall(f".//{SVG}polyline[@class='curve']")
    cassettes = header[1:-4]  # behind them the recorder in effect
    check([c.get("data-name") for c in curves] == cassettes, f"{name}: curves {cassettes}")
    ends = {e.get("data-at") for e in root.findall(f".//{SVG}circle[@class='end']")}
    for column, curve in enumerate(curves, start=1):
        cells = [(line[0], line[column]) for line in lines]
        shown = [cell for cell in cells if cell[1] != ""]
        figures = pairs(curve.get("data-points"))
        check(figures == shown, f"{name} {curve.get('data-name')}: {figures[:3]}... is not the "
                                f"CSV's {shown[:3]}...")
        check_places(f"{name} {curve.get('data-name')}", plot, figures,
                     pairs(curve.get("points")))
        # Without --to the table runs to where every tape has ended.
        ended = bool(shown) and (shown[-1] != cells[-1] or "--to" not in arguments)
        check((",".join(shown[-1]) in ends) == ended,
              f"{name} {curve.get('data-name')}: end marked {not ended}, tape ends {ended}")


def check_calibration(name, *points):
    arguments = [argument for point in points for argument in ("--calibrate", point)]
    arguments += ["-c", "750"]
    root = chart(name, *arguments)
    if root is None:
        return
    records = csv_records(*arguments)
    header, lines = records[0], records[1:]
    column = {heading: index for index, heading in enumerate(header)}
    marks = Plot(root.find(f".//{SVG}g[@class='marks']"))
    deviations = root.findall(f".//{SVG}line[@class='deviation']")
    residuals = root.findall(f".//{SVG}line[@class='residual']")
    check(len(deviations) == len(lines) == len(residuals), f"{name}: {len(deviations)} marks")
    for line, deviation, residual in zip(lines, deviations, residuals):
        reading = line[column["Zählwerkstand"]]
        measured = (reading, line[column["gemessen (min)"]])
        model = (reading, line[column["Modell (min)"]])
        check(tuple(deviation.get("data-measured").split(",")) == measured,
              f"{name}: measured {deviation.get('data-measured')} is not {measured}")
        check(tuple(deviation.get("data-model").split(",")) == model,
              f"{name}: model {deviation.get('data-model')} is not {model}")
        check_places(name, marks, [measured, model],
                     [(deviation.get("x1"), deviation.get("y1")),
                      (deviation.get("x2"), deviation.get("y2"))])
        check(residual.get("data-at") == reading + "," + line[column["Abweichung (min)"]],
              f"{name}: deviation {residual.get('data-at')}")
    # The model's curve is the table of the K found, as far as the curve goes.
    curve = root.find(f".//{SVG}polyline[@class='curve']")
    figures = pairs(curve.get("data-points"))
    step = str(int(figures[1][0]) - int(figures[0][0]))
    table = csv_records("--table", "--to", figures[-1][0], "--step", step, "-c", "750",
                        "--ratio", lines[0][column["K"]])
    check(figures == [tuple(line[:2]) for line in table[1:]],
          f"{name}: the model's curve is not the table for K = {lines[0][column['K']]}")


os.makedirs(OUTPUT_DIR, exist_ok=True)
check_table("table")  # every cassette to the end of its tape
check_table("table-range", "--from", "100", "--to", "1300", "--step", "25", "-c", "750", "-c",
            "125", "-c", "960")  # L-125 ends inside it, L-750 and L-960 do not
check_table("table-decimals", "--from", "-2", "--to", "20", "--step", "0,5", "-c", "960")
check_calibration("calibration", "600=1:09", "1100=2:34", "300=0:31")
check_calibration("calibration-one-point", "1000=90")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
