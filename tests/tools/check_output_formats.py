#!/usr/bin/env python3
"""The command line's output formats read by real parsers.

CSV goes through Python's csv module (both dialects), JSON through `python3 -m json.tool` and
json.loads, and every text output is checked to be valid UTF-8 with LF line ends, no trailing
blanks and at most 80 columns: the readings, the table, and the answers of the searches and the
calibration. The program runs with an empty directory as XDG_CONFIG_HOME, so that no settings
file plays a part.

Usage: check_output_formats.py path/to/spulenlauf
"""

import csv
import io
import json
import os
import struct
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
CONFIG_HOME = tempfile.TemporaryDirectory()
ENVIRONMENT = dict(os.environ, XDG_CONFIG_HOME=CONFIG_HOME.name)

# Readings that reach every row count, the widest figures, a decimal comma, negative readings.
READINGS = ["100", "235", "1,5", "0.4", "-5", "725.9", "1285.9", "1441", "2000",
            "29788.634765625", "--", "-29789.544921875"]
LABELS = ["L-125", "L-250", "L-370", "L-500", "L-750", "L-830", "L-960"]
# The recorder in effect, behind every record's own fields; here always the built-in one.
RECORDER_HEADER = ["K des Geräts", "Quelle von K", "Tempo des Geräts", "Quelle des Tempos"]
RECORDER_JSON = ["deck_ratio", "deck_ratio_source", "deck_speed", "deck_speed_source"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*arguments, stdin=b""):
    result = subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, check=False,
                            env=ENVIRONMENT)
    check(result.returncode == 0, f"{arguments}: exit status {result.returncode}")
    check(result.stderr == b"", f"{arguments}: standard error {result.stderr!r}")
    return result.stdout


def check_text(name, output):
    try:
        text = output.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        check(False, f"{name}: not UTF-8: {error}")
        return
    check(text.endswith("\n"), f"{name}: does not end with a line end")
    check("\r" not in text, f"{name}: a CR in the text")
    for number, line in enumerate(text.split("\n"), 1):
        check(line == line.rstrip(" "), f"{name}, line {number}: trailing blanks: {line!r}")
        check(len(line) <= 80, f"{name}, line {number}: {len(line)} columns: {line!r}")


def binary32(number):
    """The binary32 nearest to `number`, as its bytes."""
    return struct.pack("<f", number)


def figure(text, decimal_point):
    return float(text.replace(decimal_point, "."))


def check_csv(name, output, separator, decimal_point, table):
    text = output.decode("utf-8")
    check(text.endswith("\r\n"), f"{name}: records do not end with CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=separator, strict=True))
    header, records = rows[0], rows[1:]
    check(len(records) > 0, f"{name}: no records")
    if table:
        check(header[0] == "Zählwerkstand" and header[1:-4] == LABELS and
              header[-4:] == RECORDER_HEADER, f"{name}: header {header}")
        for record in records:
            check(len(record) == len(header), f"{name}: {record}")
            figure(record[0], decimal_point)
            check_recorder_csv(name, record[-4:], decimal_point)
            for cell in record[1:-4]:
                check(cell == "" or figure(cell, decimal_point) >= 0, f"{name}: {record}")
        return
    check(header == ["Zählwerkstand", "Kassette", "Laufzeit (min)", "Restzeit (min)",
                     "Bandende überschritten", *RECORDER_HEADER], f"{name}: header {header}")
    typed = [reading for reading in READINGS if reading != "--"]
    seen = []
    for record in records:
        check(len(record) == 9, f"{name}: {record}")
        reading, label, run_minutes, remaining, past_end = record[:5]
        check_recorder_csv(name, record[5:], decimal_point)
        if not seen or seen[-1] != reading:
            seen.append(reading)
        check(label in LABELS, f"{name}: cassette {label}")
        figure(run_minutes, decimal_point)
        check(past_end in ("0", "1"), f"{name}: flag {past_end}")
        check((past_end == "1") == remaining.startswith("-"), f"{name}: flag of {record}")
        check(figure(remaining, decimal_point) <= figure(run_minutes, decimal_point) + 250,
              f"{name}: {record}")
    check(seen == typed, f"{name}: readings {seen}, expected as typed {typed}")


def check_recorder_csv(name, fields, decimal_point):
    check(fields == ["1" + decimal_point + "1", "eingebaut", "pal", "eingebaut"],
          f"{name}: recorder {fields}")


def check_recorder_json(name, entry):
    check([entry.get(key) for key in RECORDER_JSON] == [1.1, "eingebaut", "pal", "eingebaut"],
          f"{name}: recorder {entry}")


def check_json(name, output, table):
    tool = subprocess.run([sys.executable, "-m", "json.tool"], input=output, capture_output=True,
                          check=False)
    check(tool.returncode == 0, f"{name}: json.tool says {tool.stderr!r}")
    if tool.returncode != 0:
        return []
    document = json.loads(output)
    check(isinstance(document, list) and document, f"{name}: not a non-empty array")
    for entry in document:
        check(isinstance(entry["reading"], (int, float)), f"{name}: reading {entry}")
        check_recorder_json(name, entry)
        if table:
            check(list(entry["minutes_run"]) == LABELS, f"{name}: {entry}")
            for cell in entry["minutes_run"].values():
                check(cell is None or isinstance(cell, (int, float)), f"{name}: {entry}")
            continue
        check(isinstance(entry["input"], str), f"{name}: input {entry}")
        for row in entry["cassettes"]:
            check(row["cassette"] in LABELS, f"{name}: {row}")
            check(isinstance(row["minutes_run"], (int, float)), f"{name}: {row}")
            check(isinstance(row["minutes_remaining"], (int, float)), f"{name}: {row}")
            check(isinstance(row["past_end"], bool), f"{name}: {row}")
            check(row["past_end"] == (row["minutes_remaining"] < 0)
                  or (row["past_end"] and row["minutes_remaining"] == 0), f"{name}: {row}")
    return document


# The searches and the calibration: the answer's arguments, its JSON fields of the question, the
# name of its lines and the fields of each line.
ALL_CASSETTES = [option for label in LABELS for option in ("-c", label)]
SEARCHES = [
    ("at", ["--at", "1:30", *ALL_CASSETTES[4:]], ["minutes_run_wanted"], "cassettes",
     ["cassette", "reading", "minutes_run", "minutes_remaining", "past_end"]),
    ("left", ["--left", "0", *ALL_CASSETTES], ["minutes_remaining_wanted"], "cassettes",
     ["cassette", "reading", "minutes_run", "minutes_remaining", "past_end"]),
    ("span", ["--span", "1875", "-5", *ALL_CASSETTES], ["from", "to"], "cassettes",
     ["cassette", "minutes", "backwards", "past_end"]),
    ("fits", ["--fits", "90,5", "--after", "1400", "--speed", "beta2", *ALL_CASSETTES],
     ["minutes", "after"], "cassettes",
     ["cassette", "fits", "minutes_remaining", "minutes_left_over"]),
    ("calibrate", ["--calibrate", "600=1:09", "--calibrate", "1100=154,5", "--calibrate",
                   "250=30", "-c", "L-750", "--speed", "19,05"],
     ["cassette", "speed", "ratio", "ratio_lowest", "ratio_highest"], "points",
     ["reading", "minutes_measured", "minutes_model", "residual"]),
]


def check_search(name, arguments, head, lines_name, fields):
    check_text(name, run(*arguments))
    check_text(name + " --hm", run("--hm", *arguments))
    for separator, decimal_point, options in ((",", ".", ["--format", "csv"]),
                                              (";", ",", ["--csv-de"])):
        text = run(*options, *arguments).decode("utf-8")
        check(text.endswith("\r\n"), f"{name} csv: records do not end with CR LF")
        rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=separator, strict=True))
        if not rows:
            check(False, f"{name} csv: no header")
            continue
        header, records = rows[0], rows[1:]
        check(len(header) == len(head) + len(fields) + len(RECORDER_HEADER),
              f"{name} csv: header {header}")
        check(header[-4:] == RECORDER_HEADER, f"{name} csv: header {header}")
        check(len(records) > 0, f"{name} csv: no records")
        for record in records:
            check(len(record) == len(header), f"{name} csv: {record}")
    output = run("--format", "json", *arguments)
    tool = subprocess.run([sys.executable, "-m", "json.tool"], input=output, capture_output=True,
                          check=False)
    check(tool.returncode == 0, f"{name} json: json.tool says {tool.stderr!r}")
    if tool.returncode != 0:
        return
    document = json.loads(output)
    check(list(document) == [*head, *RECORDER_JSON, lines_name],
          f"{name} json: fields {list(document)}")
    check(len(document[lines_name]) > 0, f"{name} json: no lines")
    for line in document[lines_name]:
        check(list(line) == fields, f"{name} json: {line}")
        for field, value in line.items():
            if field == "cassette":
                check(value in LABELS, f"{name} json: {line}")
            elif field in ("past_end", "backwards", "fits"):
                check(isinstance(value, bool), f"{name} json: {line}")
            else:
                check(isinstance(value, (int, float)) and not isinstance(value, bool),
                      f"{name} json: {line}")


def main():
    lines = "\n".join(reading for reading in READINGS if reading != "--").encode() + b"\n"

    check_text("text", run(*READINGS))
    check_text("text --hm", run("--hm", *READINGS))
    check_text("text, all cassettes", run("-c", "125", "-c", "250", "-c", "370", "-c", "500",
                                          "-c", "750", "-c", "830", "-c", "960", *READINGS))
    check_text("table", run("--table"))
    check_text("table with decimals", run("--table", "--from", "-10", "--step", "0.25",
                                          "--to", "1600"))
    check_text("--help", run("--help"))

    check_csv("csv", run("--format", "csv", *READINGS), ",", ".", table=False)
    check_csv("csv from standard input", run("--format", "csv", "-", stdin=lines), ",", ".",
              table=False)
    check_csv("German csv", run("--csv-de", *READINGS), ";", ",", table=False)
    check_csv("csv table", run("--table", "--format", "csv"), ",", ".", table=True)
    check_csv("German csv table", run("--table", "--csv-de", "--step", "12,5"), ";", ",",
              table=True)

    readings = check_json("json", run("--format", "json", *READINGS), table=False)
    check([entry["input"] for entry in readings] == [r for r in READINGS if r != "--"],
          "json: inputs not as typed")
    # The reading reads back as the binary32 of what was typed.
    for entry in readings:
        typed = binary32(float(entry["input"].replace(",", ".")))
        check(binary32(entry["reading"]) == typed,
              f"json: reading {entry['reading']} is not the binary32 {typed!r} of {entry['input']}")
    check_json("json from standard input", run("--format", "json", "-", stdin=lines), table=False)
    check_json("json table", run("--table", "--format", "json", "--step", "0.5"), table=True)

    for name, arguments, head, lines_name, fields in SEARCHES:
        check_search(name, arguments, head, lines_name, fields)

    for failure in failures[:40]:
        print(failure)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all formats read back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
