#!/usr/bin/python3
"""Writes the small workbooks under tests/data/ that the import tests read,
with two spreadsheet libraries that Debian packages (python3-xlsxwriter,
python3-openpyxl). Run it with the system Python after changing it; the
files are committed, so the tests need neither library.
"""
import datetime
import pathlib

import openpyxl
import openpyxl.styles
import xlsxwriter

HERE = pathlib.Path(__file__).resolve().parent


def write_xlsxwriter(path):
    book = xlsxwriter.Workbook(str(path))
    book.set_properties({"created": datetime.datetime(2026, 1, 5, 9, 0, 0)})
    sheet = book.add_worksheet("Formats")
    bold = book.add_format({"bold": True, "bg_color": "#FFFF00", "border": 1})
    date = book.add_format({"num_format": "yyyy-mm-dd"})
    money = book.add_format({"num_format": "$#,##0.00"})
    percent = book.add_format({"num_format": "0.00%"})
    italic = book.add_format({"italic": True, "font_color": "#FF0000"})
    sheet.write_string("A1", "Label", bold)
    sheet.write_string("B1", "Value", bold)
    sheet.write_string("A2", "date")
    sheet.write_datetime("B2", datetime.datetime(2026, 1, 5), date)
    sheet.write_string("A3", "money")
    sheet.write_number("B3", 1234.5, money)
    sheet.write_string("A4", "percent")
    sheet.write_number("B4", 0.125, percent)
    sheet.write_string("A5", "general")
    sheet.write_number("B5", 1234.5)
    sheet.write_string("A6", "formula")
    sheet.write_formula("B6", "=B3*2", money, 2469)
    sheet.write_string("A7", "text formula")
    sheet.write_formula("B7", '="x"&A1', None, "xLabel")
    sheet.write_string("A8", "boolean")
    sheet.write_boolean("B8", True)
    sheet.write_rich_string("A9", "plain ", italic, "red italic")
    sheet.merge_range("A10:B10", "merged", bold)
    sheet.write_url("A11", "https://example.com/", string="link")
    sheet.set_column("A:A", 16)
    sheet.set_row(0, 24)
    sheet.set_landscape()
    sheet.set_paper(9)
    book.add_worksheet("Second").write_string("A1", "second sheet")
    book.close()


def write_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Data"
    sheet["A1"] = "Name"
    sheet["A1"].font = openpyxl.styles.Font(bold=True)
    sheet["B1"] = "Amount"
    sheet["A2"] = "first"
    sheet["B2"] = 10.25
    sheet["B2"].number_format = "#,##0.00"
    sheet["A3"] = "second"
    sheet["B3"] = 2000
    sheet["B3"].number_format = "#,##0.00"
    sheet["A4"] = "when"
    sheet["B4"] = datetime.date(2026, 1, 5)
    sheet["B4"].number_format = "dd/mm/yyyy"
    sheet["A5"] = "sum"
    sheet["B5"] = "=SUM(B2:B3)"  # no cached value
    sheet["A6"] = "share"
    sheet["B6"] = 0.5
    sheet["B6"].number_format = "0%"
    sheet.column_dimensions["A"].width = 20
    sheet.merge_cells("A8:C8")
    sheet["A8"] = "note"
    book.create_sheet("Empty")
    book.save(str(path))


if __name__ == "__main__":
    write_xlsxwriter(HERE / "xlsxwriter-formats.xlsx")
    write_openpyxl(HERE / "openpyxl-formats.xlsx")
    print("wrote", ", ".join(p.name for p in sorted(HERE.glob("*.xlsx"))))
