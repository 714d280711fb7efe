#!/bin/sh
# Writes the small workbooks under tests/data/ that two spreadsheet programs
# Debian packages save from sources written here:
#   gnumeric-sheets.xlsx     Gnumeric's ssconvert (apt-get install gnumeric)
#   libreoffice-sheets.xlsx  LibreOffice Calc headless
#                            (apt-get install --no-install-recommends libreoffice-calc)
# Each has several sheets, one named with non-ASCII letters and one with a
# blank and an apostrophe. Run it after changing it; the files are
# committed, so the tests need neither program.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- Gnumeric: its own XML workbook, saved as xlsx ---------------------------
cat > "$work/sheets.gnumeric" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex>
    <gnm:SheetName>Prices</gnm:SheetName>
    <gnm:SheetName>Größen €</gnm:SheetName>
    <gnm:SheetName>Bob's list</gnm:SheetName>
  </gnm:SheetNameIndex>
  <gnm:Sheets>
    <gnm:Sheet>
      <gnm:Name>Prices</gnm:Name>
      <gnm:MaxCol>1</gnm:MaxCol>
      <gnm:MaxRow>5</gnm:MaxRow>
      <gnm:Cells>
        <gnm:Cell Row="0" Col="0" ValueType="60">Item</gnm:Cell>
        <gnm:Cell Row="0" Col="1" ValueType="60">Price</gnm:Cell>
        <gnm:Cell Row="1" Col="0" ValueType="60">apple</gnm:Cell>
        <gnm:Cell Row="1" Col="1" ValueType="40" ValueFormat="0.00">1.5</gnm:Cell>
        <gnm:Cell Row="2" Col="0" ValueType="60">pear</gnm:Cell>
        <gnm:Cell Row="2" Col="1" ValueType="40" ValueFormat="0.00">2.25</gnm:Cell>
        <gnm:Cell Row="3" Col="0" ValueType="60">total</gnm:Cell>
        <gnm:Cell Row="3" Col="1" ValueFormat="0.00">=SUM(B2:B3)</gnm:Cell>
        <gnm:Cell Row="4" Col="0" ValueType="60">in stock</gnm:Cell>
        <gnm:Cell Row="4" Col="1" ValueType="20">TRUE</gnm:Cell>
        <gnm:Cell Row="5" Col="0" ValueType="60">merged note</gnm:Cell>
      </gnm:Cells>
      <gnm:MergedRegions>
        <gnm:Merge>A6:B6</gnm:Merge>
      </gnm:MergedRegions>
    </gnm:Sheet>
    <gnm:Sheet>
      <gnm:Name>Größen €</gnm:Name>
      <gnm:MaxCol>1</gnm:MaxCol>
      <gnm:MaxRow>1</gnm:MaxRow>
      <gnm:Cells>
        <gnm:Cell Row="0" Col="0" ValueType="60">Straße</gnm:Cell>
        <gnm:Cell Row="0" Col="1" ValueType="40">42</gnm:Cell>
        <gnm:Cell Row="1" Col="0" ValueType="60">日本語</gnm:Cell>
      </gnm:Cells>
    </gnm:Sheet>
    <gnm:Sheet>
      <gnm:Name>Bob's list</gnm:Name>
      <gnm:MaxCol>0</gnm:MaxCol>
      <gnm:MaxRow>1</gnm:MaxRow>
      <gnm:Cells>
        <gnm:Cell Row="0" Col="0" ValueType="60">first</gnm:Cell>
        <gnm:Cell Row="1" Col="0">=Prices!A2&amp;"!"</gnm:Cell>
      </gnm:Cells>
    </gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
EOF
ssconvert --export-type=Gnumeric_Excel:xlsx2 "$work/sheets.gnumeric" "$work/gnumeric-sheets.xlsx"
cp "$work/gnumeric-sheets.xlsx" "$here/gnumeric-sheets.xlsx"

# ---- LibreOffice: a flat OpenDocument spreadsheet, saved as xlsx -------------
cat > "$work/libreoffice-sheets.fods" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  xmlns:xlink="http://www.w3.org/1999/xlink"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
  <office:automatic-styles>
    <number:number-style style:name="N2">
      <number:number number:decimal-places="2" number:min-decimal-places="2"
        number:min-integer-digits="1" number:grouping="true"/>
    </number:number-style>
    <number:date-style style:name="D1">
      <number:year number:style="long"/><number:text>-</number:text>
      <number:month number:style="long"/><number:text>-</number:text>
      <number:day number:style="long"/>
    </number:date-style>
    <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>
    <style:style style:name="ce2" style:family="table-cell" style:data-style-name="D1"/>
    <style:style style:name="ce3" style:family="table-cell">
      <style:text-properties fo:font-weight="bold"/>
    </style:style>
    <style:style style:name="T1" style:family="text">
      <style:text-properties fo:font-style="italic" fo:color="#ff0000"/>
    </style:style>
  </office:automatic-styles>
  <office:body>
    <office:spreadsheet>
      <table:table table:name="Summary">
        <table:table-row>
          <table:table-cell table:style-name="ce3" office:value-type="string"><text:p>Label</text:p></table:table-cell>
          <table:table-cell table:style-name="ce3" office:value-type="string"><text:p>Value</text:p></table:table-cell>
        </table:table-row>
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>amount</text:p></table:table-cell>
          <table:table-cell table:style-name="ce1" office:value-type="float" office:value="1234.5"><text:p>1,234.50</text:p></table:table-cell>
        </table:table-row>
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>double</text:p></table:table-cell>
          <table:table-cell table:style-name="ce1" table:formula="of:=[.B2]*2" office:value-type="float" office:value="2469"><text:p>2,469.00</text:p></table:table-cell>
        </table:table-row>
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>day</text:p></table:table-cell>
          <table:table-cell table:style-name="ce2" office:value-type="date" office:date-value="2026-01-05"><text:p>2026-01-05</text:p></table:table-cell>
        </table:table-row>
        <table:table-row>
          <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="string"><text:p>merged</text:p></table:table-cell>
          <table:covered-table-cell/>
        </table:table-row>
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>plain <text:span text:style-name="T1">red italic</text:span></text:p></table:table-cell>
          <table:table-cell office:value-type="string"><text:p><text:a xlink:type="simple" xlink:href="https://example.com/">link</text:a></text:p></table:table-cell>
        </table:table-row>
      </table:table>
      <table:table table:name="Übersicht äöü">
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>Grüße</text:p></table:table-cell>
          <table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
        </table:table-row>
      </table:table>
      <table:table table:name="Jo's Q1 plan">
        <table:table-row>
          <table:table-cell office:value-type="string"><text:p>quoted</text:p></table:table-cell>
          <table:table-cell table:formula="of:=[$Summary.B2]+1" office:value-type="float" office:value="1235.5"><text:p>1235.5</text:p></table:table-cell>
        </table:table-row>
      </table:table>
    </office:spreadsheet>
  </office:body>
</office:document>
EOF
# A profile of its own, so that a running LibreOffice or the user's settings
# do not change the result.
soffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$work" "$work/libreoffice-sheets.fods"
cp "$work/libreoffice-sheets.xlsx" "$here/libreoffice-sheets.xlsx"

ls -l "$here"/gnumeric-sheets.xlsx "$here"/libreoffice-sheets.xlsx
