#!/usr/bin/env python3
"""Writes data/cidades.sql, the installation's seed of the cities, from data/municipios.tsv.

One INSERT per line (the program runs the file line by line and reports progress per line, so
few long lines keep start-up quick), many rows per INSERT, the database named by the placeholder
`:schema`, which the program replaces. chk is left to its column default.

Usage: scripts/gen-cidades.py [input.tsv [output.sql]]
"""
import sys
from pathlib import Path

ROWS_PER_LINE = 500
NAME_WIDTH = 30  # the width of cidades.cidade, in characters

# The official names that do not fit the column, with the abbreviation used instead. Any other
# name that does not fit stops the script rather than being cut blindly.
SHORT_NAMES = {
    "Vila Bela da Santíssima Trindade": "Vila Bela da Sant. Trindade",
    "São Francisco de Assis do Piauí": "S. Francisco de Assis do Piauí",
}


def quote(text: str) -> str:
    """A MySQL string literal. Quotes are doubled (safe under any sql_mode); backslashes are
    escaped for the server's default mode. Control characters would break the one-statement-
    per-line layout and are refused."""
    if any(ord(ch) < 32 for ch in text):
        raise ValueError(f"control character in {text!r}")
    return "'" + text.replace("\\", "\\\\").replace("'", "''") + "'"


def read_rows(path: Path):
    lines = path.read_text(encoding="utf-8").splitlines()
    header, body = lines[0], lines[1:]
    if header.split("\t") != ["codCidade", "uf", "cidade"]:
        raise ValueError(f"unexpected header {header!r}")
    rows = []
    for number, line in enumerate(body, start=2):
        if not line.strip():
            continue
        fields = line.split("\t")
        if len(fields) != 3:
            raise ValueError(f"line {number}: expected 3 fields, got {len(fields)}")
        code, uf, name = fields
        if len(code) != 7 or not code.isdigit() or len(uf) != 2:
            raise ValueError(f"line {number}: bad code or state in {line!r}")
        name = SHORT_NAMES.get(name, name)
        if len(name) > NAME_WIDTH:
            raise ValueError(f"line {number}: {name!r} is longer than {NAME_WIDTH} characters")
        rows.append((code, uf, name))
    codes = [r[0] for r in rows]
    if len(set(codes)) != len(codes):
        raise ValueError("duplicate city codes")
    return rows


def main(argv):
    top = Path(__file__).resolve().parent.parent
    source = Path(argv[1]) if len(argv) > 1 else top / "data" / "municipios.tsv"
    target = Path(argv[2]) if len(argv) > 2 else top / "data" / "cidades.sql"
    rows = read_rows(source)
    statements = []
    for start in range(0, len(rows), ROWS_PER_LINE):
        values = ",".join("(" + ",".join(quote(v) for v in row) + ")"
                          for row in rows[start:start + ROWS_PER_LINE])
        statements.append(
            "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES " + values + ";")
    target.write_text("\n".join(statements) + "\n", encoding="utf-8", newline="\n")
    print(f"{target}: {len(rows)} rows in {len(statements)} lines")


if __name__ == "__main__":
    main(sys.argv)
