// SPDX-License-Identifier: MIT
#include "workbookformat.h"

#include "historycsv.h"
#include "numericlocale.h"
#include "packagewatch.h"
#include "timespan.h"
#include "workbookchart.h"
#include "workbookpackage.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using historycsv::Column;
using historycsv::Kind;

// Turns a session's ticks into an xlsx package. begin makes a temporary folder, checks its space
// and opens the library's workbook; appendRows writes the ticks into the data sheets and notes
// changes of sensitivity in a side file; end adds the facts and the chart, lets the library pack
// the workbook, repacks that with the chart's own XML and hands the result out in pieces. The
// calls must come in this order. A failed step leaves its text in m_error and frees the workbook
// and its folder, after which later calls write nothing.
const QString kDataSheet = QStringLiteral("Messwerte");
const QString kChartSheet = QStringLiteral("Diagramm");
const QString kFactsSheet = QStringLiteral("Angaben");
const QString kNotKnown = QStringLiteral("nicht bekannt");
// The cell formats in the file's own terms, which German Excel shows as "TT.MM.JJJJ
// hh:mm:ss,000" and "0,00".
constexpr const char *kWhenFormat = "dd.mm.yyyy hh:mm:ss.000";
constexpr const char *kSecondsFormat = "0.000";
constexpr const char *kVoltsFormat = "0.00";
// What a row of cells takes in the library's temporary files, with a margin over the 400 bytes
// measured.
constexpr std::uint64_t kRowBytes = 450;
constexpr std::int64_t kDayMs = 86'400'000;
// The spreadsheets' day 0 is 30.12.1899: the epoch is day 25,569.
constexpr double kEpochDay = 25569;
// The end's progress: the library packing the sheets, then the chart put in, then the package
// handed out.
constexpr double kClosingShare = 0.9;
constexpr double kRepackedShare = 0.95;
constexpr qint64 kPieceBytes = 1 << 20;

QByteArray utf8(const QString &text) {
    return text.toUtf8();
}

QString tempFolder() {
    return QDir::toNativeSeparators(QDir::tempPath());
}

// The three file errors share one text, because the library's package is written to the temporary
// folder too. The rest, except for lack of memory, show the library's own words.
QString reason(lxw_error error) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Für die Arbeitsmappe ist zu wenig Arbeitsspeicher frei.");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("Die Zwischendateien der Arbeitsmappe im Ordner für temporäre "
                              "Dateien „%1“ lassen sich nicht schreiben.")
            .arg(tempFolder());
    default:
        break;
    }
    return QStringLiteral("Die Arbeitsmappe lässt sich nicht schreiben (libxlsxwriter: %1).")
        .arg(QString::fromUtf8(lxw_strerror(error)));
}

// The folder's name as the library hands it to the C library, for its temporary files and the
// package it writes there: on Windows in the ANSI code page, where a name that has no spelling
// there (a user's name in another script) goes as its short form.
QByteArray folderName(const QString &path) {
#if defined(_WIN32)
    const QString native = QDir::toNativeSeparators(path);
    const QByteArray ansi = native.toLocal8Bit();
    // The way back shows whether the code page holds the whole name: a letter it lacks was
    // replaced and no longer compares equal.
    if (QString::fromLocal8Bit(ansi) == native)
        return ansi;
    std::wstring wide = native.toStdWString();
    std::vector<wchar_t> shortName(MAX_PATH + 1);
    const DWORD n = GetShortPathNameW(wide.c_str(), shortName.data(), DWORD(shortName.size()));
    // The call returns 0 on failure and the size it needs when the buffer is too small; only a
    // value in between is the length of a short name. Otherwise the inexact name has to do.
    if (n > 0 && n < shortName.size())
        return QString::fromWCharArray(shortName.data(), int(n)).toLocal8Bit();
    return ansi;
#else
    return QFile::encodeName(path);
#endif
}

// Index 0 gives "Messwerte", index 1 "Messwerte 2".
QString sheetName(std::size_t index) {
    return index == 0 ? kDataSheet : QStringLiteral("%1 %2").arg(kDataSheet).arg(index + 1);
}

QString grouped(std::uint64_t n) {
    return QLocale(QLocale::German).toString(qulonglong(n));
}

// Wide enough for the column's name in bold and for its values.
double columnWidth(Column column) {
    // In characters: a name of 20 letters gives 20 * 1.15 + 2 = 25.
    const double name = historycsv::columnNames()[column].size() * 1.15 + 2;
    switch (historycsv::kindOf(column)) {
    case Kind::When:
        return std::max(name, 25.0); // "22.12.2026 10:31:16,123"
    case Kind::Seconds:
        return std::max(name, 13.0);
    case Kind::Volts:
    case Kind::Whole:
    case Kind::Text:
        break;
    }
    return std::max(name, 10.0);
}

// Rows and columns count from 0 here and from 1 or A in the result: column 1, rows 1 to 100 give
// "Messwerte!$B$2:$B$101".
QString reference(const QString &sheet, int column, std::size_t firstRow, std::size_t lastRow) {
    char from[32], to[32];
    lxw_rowcol_to_cell_abs(from, lxw_row_t(firstRow), lxw_col_t(column), 1, 1);
    lxw_rowcol_to_cell_abs(to, lxw_row_t(lastRow), lxw_col_t(column), 1, 1);
    return QStringLiteral("%1!%2:%3").arg(sheet, QLatin1String(from), QLatin1String(to));
}

QString cell(const QString &sheet, int column, std::size_t row) {
    char at[32];
    lxw_rowcol_to_cell_abs(at, lxw_row_t(row), lxw_col_t(column), 1, 1);
    return QStringLiteral("%1!%2").arg(sheet, QLatin1String(at));
}

// What the rows in the library's file `rows` (`bytes` of them) will pack into, from what zlib
// makes of their first MiB at the library's level; the file is left at its end, where the
// library goes on.
std::uint64_t packedEstimate(FILE *rows, std::uint64_t bytes) {
    constexpr double kTypical = 0.11; // a week of rows: 210 MB into 23 MB
    if (!rows || bytes == 0)
        return std::uint64_t(double(bytes) * kTypical);
    std::vector<unsigned char> sample(std::min<std::uint64_t>(bytes, 1 << 20));
    std::rewind(rows);
    const std::size_t n = std::fread(sample.data(), 1, sample.size(), rows);
    // Besides restoring the position, C asks for a seek between reading from a stream and writing
    // to it again.
    std::fseek(rows, 0, SEEK_END);
    uLongf packed = compressBound(uLong(n));
    std::vector<unsigned char> out(packed);
    if (n == 0 ||
        compress2(out.data(), &packed, sample.data(), uLong(n), Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::uint64_t(double(bytes) * kTypical);
    // Scales the sample up: if 1 MiB packs to a tenth, 50 MB of rows are taken to give 5 MB. It
    // steers the progress shown and no check, so a rough value will do.
    return std::uint64_t(double(bytes) * double(packed) / double(n));
}

} // namespace

// Touches no file yet; that waits for begin. The rows of a sheet are held between 3 and
// kSheetRows, so a test can ask for small sheets but not for larger ones than the format allows.
WorkbookFormat::WorkbookFormat(std::int64_t originMs, std::size_t ticks, const WorkbookFacts &facts,
                               const QTimeZone &zone, int sheetRows)
    : m_facts(facts), m_offsets(zone), m_sheetRows(std::clamp(sheetRows, 3, kSheetRows)),
      m_total(ticks), m_originMs(originMs) {}

// The facts are captured by value, since the maker may be called after the caller's own are gone.
HistorySaving::FormatMaker WorkbookFormat::maker(const WorkbookFacts &facts) {
    return [facts](std::int64_t originMs, std::size_t ticks) {
        return std::make_unique<WorkbookFormat>(originMs, ticks, facts);
    };
}

WorkbookFormat::~WorkbookFormat() {
    const CNumericLocale c;
    drop();
}

// Frees everything in an order that matters: the open files go first, because the folder deletes
// itself with its contents when reset and Windows does not delete a file that is open. It can run
// again at any time, as it leaves null pointers and an empty list behind.
void WorkbookFormat::drop() {
    m_package.reset();
    m_changes.reset();
    if (m_book) {
        // The library leaves its temporary files open when a workbook is freed unwritten.
        for (lxw_worksheet *sheet : m_sheets)
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
                sheet->file = nullptr;
            }
        // The sheets belong to the workbook and go with it, so the pointers to them are dropped
        // right after.
        lxw_workbook_free(m_book);
        m_book = nullptr;
        m_sheets.clear();
    }
    m_folder.reset();
}

// Turns a step's text into a verdict. Empty means success and changes nothing; other text is kept
// in m_error and everything is freed, so a caller must not touch the workbook after true.
bool WorkbookFormat::failed(const QString &error) {
    if (error.isEmpty())
        return false;
    m_error = error;
    drop();
    return true;
}

// Days since the spreadsheets' day 0, in local time, because a cell knows no time zone. At the
// epoch with an offset of one hour: 3,600,000 / 86,400,000 + 25569 = 25569.0417, shown as
// 01.01.1970 01:00. In the hour repeated at the end of summer time the same values occur twice.
double WorkbookFormat::spreadsheetTime(std::int64_t wallMs) {
    return double(wallMs + m_offsets.at(wallMs)) / kDayMs + kEpochDay;
}

// Returns no bytes even on success: the package exists only once the workbook is closed, so all of
// it comes from end.
QByteArray WorkbookFormat::begin() {
    const CNumericLocale c;
    failed(start());
    return {};
}

QString WorkbookFormat::start() {
    // An empty path: the folder named (TMPDIR, TMP) is not there.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return QStringLiteral("Der Ordner für temporäre Dateien fehlt; die Arbeitsmappe braucht "
                              "ihn für ihre Zwischendateien.");
    m_folder =
        std::make_unique<QTemporaryDir>(temp + QStringLiteral("/tiny13-arbeitsmappe-XXXXXX"));
    if (!m_folder->isValid())
        return QStringLiteral("Im Ordner für temporäre Dateien „%1“ lässt sich nichts anlegen "
                              "(%2).")
            .arg(tempFolder(), m_folder->errorString());
    // The rows wait there in the library's files until the end, and the sheet being packed twice.
    const std::uint64_t need =
        kRowBytes * (m_total + std::min<std::uint64_t>(m_total, dataRows())) + (1u << 20);
    // 100,000 ticks on one sheet need 450 * 200,000 bytes and 1 MiB, about 91 MB. Where the disk
    // cannot be asked, the check is skipped and a full disk shows up in flushed or pack.
    const QStorageInfo disk(m_folder->path());
    if (disk.isValid() && std::uint64_t(disk.bytesAvailable()) < need)
        return QStringLiteral("Im Ordner für temporäre Dateien „%1“ ist zu wenig Platz: die "
                              "Arbeitsmappe braucht dort etwa %2 MB, frei sind %3 MB.")
            .arg(tempFolder())
            .arg(grouped(need / 1'000'000 + 1))
            .arg(grouped(std::uint64_t(disk.bytesAvailable()) / 1'000'000));
    // The changes go to a file, not into memory, as a long session may have very many. write
    // appends them and writeFacts reads them back.
    m_changes = std::make_unique<QFile>(m_folder->filePath(QStringLiteral("empfindlichkeit")));
    if (!m_changes->open(QIODevice::ReadWrite))
        return reason(LXW_ERROR_CREATING_TMPFILE);
    return startBook();
}

QString WorkbookFormat::startBook() {
    m_folderName = folderName(m_folder->path());
    m_libraryPackage = m_folder->filePath(QStringLiteral("bibliothek.xlsx"));
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row and moves finished ones to a temporary
    // file, so rows must be written from top to bottom and cannot be changed later.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_folderName.data();
    // The same file as m_libraryPackage, but spelled for the C library; Qt opens it by the other
    // name.
    const QByteArray packageName = m_folderName + QByteArrayLiteral("/bibliothek.xlsx");
    m_book = workbook_new_opt(packageName.constData(), &options);
    if (!m_book)
        return reason(LXW_ERROR_CREATING_TMPFILE);
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
    m_when = workbook_add_format(m_book);
    format_set_num_format(m_when, kWhenFormat);
    m_seconds = workbook_add_format(m_book);
    format_set_num_format(m_seconds, kSecondsFormat);
    m_volts = workbook_add_format(m_book);
    format_set_num_format(m_volts, kVoltsFormat);

    // Rounded up, and at least one sheet for a session without ticks: with 1,000 data rows to a
    // sheet, 2,001 ticks get three sheets.
    const std::size_t sheets = std::max<std::size_t>(1, (m_total + dataRows() - 1) / dataRows());
    for (std::size_t i = 0; i < sheets; ++i) {
        lxw_worksheet *sheet = workbook_add_worksheet(m_book, utf8(sheetName(i)).constData());
        if (!sheet)
            return reason(LXW_ERROR_CREATING_TMPFILE);
        m_sheets.push_back(sheet);
        for (int c = 0; c < historycsv::kColumns; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidth(Column(c)),
                                 nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
        for (int c = 0; c < historycsv::kColumns; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c),
                                   utf8(historycsv::columnNames()[c]).constData(), m_bold);
    }
    m_chartSheet = workbook_add_chartsheet(m_book, utf8(kChartSheet).constData());
    lxw_worksheet *facts = workbook_add_worksheet(m_book, utf8(kFactsSheet).constData());
    if (!m_chartSheet || !facts)
        return reason(LXW_ERROR_CREATING_TMPFILE);
    // Must stay the last entry: writeFacts takes back() and counts the data sheets as size less
    // one. The chart sheet holds no rows and is not in the list.
    m_sheets.push_back(facts);
    return flushed();
}

// Leaves the output array alone, as the rows wait in the library's files. Ticks beyond the
// announced total are ignored, since the sheets were made for that number. The files are checked
// once for a batch, not for every row.
void WorkbookFormat::appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &) {
    const CNumericLocale c;
    for (std::size_t i = 0; i < count && m_book && m_written < m_total; ++i)
        if (failed(write(ticks[i])))
            return;
    failed(flushed());
}

QString WorkbookFormat::write(const HistoryTick &tick) {
    // With 1,000 data rows to a sheet, tick 1,500 (counted from 0) goes to sheet 1, row 501; row 0
    // holds the column names.
    lxw_worksheet *sheet = m_sheets[m_written / dataRows()];
    const auto row = lxw_row_t(m_written % dataRows() + 1);
    const historycsv::Fields f = historycsv::fields(tick, m_originMs);
    lxw_error error = LXW_NO_ERROR;
    for (int column = 0; column < historycsv::kColumns && !error; ++column) {
        const auto col = lxw_col_t(column);
        const std::optional<double> &value = f.numbers[column];
        switch (historycsv::kindOf(Column(column))) {
        case Kind::When:
            error = worksheet_write_number(sheet, row, col, spreadsheetTime(tick.wallMs), m_when);
            break;
        case Kind::Text:
            if (!f.texts[column].isEmpty())
                error = worksheet_write_string(sheet, row, col, utf8(f.texts[column]).constData(),
                                               nullptr);
            break;
        case Kind::Seconds:
        case Kind::Volts:
        case Kind::Whole:
            // A value that did not arrive leaves its cell empty, so the chart shows a gap there
            // and not a false zero.
            if (value) {
                lxw_format *format = historycsv::kindOf(Column(column)) == Kind::Seconds ? m_seconds
                                     : historycsv::kindOf(Column(column)) == Kind::Volts ? m_volts
                                                                                         : nullptr;
                error = worksheet_write_number(sheet, row, col, *value, format);
            }
            break;
        }
    }
    if (error)
        return reason(error);
    if (!m_first)
        m_first = tick;
    // The first tick counts as a change, so the list begins with the starting value: 7, 7, 50, 7
    // leaves three entries. The comparison needs the previous tick, so m_last is set only
    // afterwards.
    if (!m_last || m_last->sensitivity != tick.sensitivity) {
        const Change change{tick.wallMs, tick.sessionMs, tick.sensitivity};
        // Raw bytes of the struct are enough, as the same process reads them back.
        if (m_changes->write(reinterpret_cast<const char *>(&change), sizeof change) !=
            sizeof change)
            return reason(LXW_ERROR_CREATING_TMPFILE);
        ++m_changeCount;
    }
    m_last = tick;
    ++m_written;
    return QString();
}

// The library writes its temporary files without looking at the result: their errors are
// looked for here.
QString WorkbookFormat::flushed() const {
    for (lxw_worksheet *sheet : m_sheets) {
        if (!sheet->optimize_tmpfile)
            continue;
        // Cleared so that an old error is not reported as this one. If an earlier write failed but
        // this flush succeeds, ferror still tells, errno stays 0 and the general word is shown.
        errno = 0;
        if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile))
            return QStringLiteral("Im Ordner für temporäre Dateien „%1“ lässt sich nicht mehr "
                                  "schreiben (%2).")
                .arg(tempFolder(),
                     errno ? qt_error_string(errno) : QStringLiteral("Schreibfehler"));
    }
    return QString();
}

QString WorkbookFormat::writeFacts() {
    lxw_worksheet *sheet = m_sheets.back();
    worksheet_set_column(sheet, 0, 0, 26, nullptr);
    worksheet_set_column(sheet, 1, 1, 26, nullptr);
    worksheet_set_column(sheet, 2, 2, 17, nullptr);
    lxw_row_t row = 0;
    auto text = [&](lxw_col_t col, const QString &value, lxw_format *format = nullptr) {
        worksheet_write_string(sheet, row, col, utf8(value).constData(), format);
    };
    auto fact = [&](const QString &label, const QString &value) {
        text(0, label, m_bold);
        text(1, value.isEmpty() ? kNotKnown : value);
        ++row;
    };
    auto time = [&](const QString &label, const std::optional<HistoryTick> &tick) {
        text(0, label, m_bold);
        if (tick)
            worksheet_write_number(sheet, row, 1, spreadsheetTime(tick->wallMs), m_when);
        else
            text(1, QStringLiteral("keine Messwerte"));
        ++row;
    };
    time(QStringLiteral("Beginn"), m_first);
    time(QStringLiteral("Ende"), m_last);
    text(0, QStringLiteral("Zeilen"), m_bold);
    worksheet_write_number(sheet, row++, 1, double(m_written), nullptr);
    fact(QStringLiteral("PC"), m_facts.computer);
    fact(QStringLiteral("Schnittstelle"), m_facts.port);
    fact(QStringLiteral("Programm"), QStringLiteral("tiny13-panel " TINY13_VERSION));
    fact(QStringLiteral("Zeitzone"), QString::fromUtf8(m_offsets.zone().id()));
    // Two data sheets or more, besides the facts sheet.
    if (m_sheets.size() > 2) {
        const std::size_t data = m_sheets.size() - 1;
        fact(QStringLiteral("Blätter der Messwerte"),
             QStringLiteral("%1 (ein Blatt fasst %2 Zeilen); das Diagramm zeigt nur das erste")
                 .arg(data)
                 .arg(grouped(dataRows())));
        for (std::size_t i = 0; i < data; ++i) {
            const std::size_t from = i * dataRows() + 1;
            // With 1,000 rows to a sheet and 2,500 written, the third sheet reads 2.001 to 2.500.
            const std::size_t to = std::min(m_written, (i + 1) * dataRows());
            fact(QStringLiteral("„%1“").arg(sheetName(i)),
                 QStringLiteral("Zeilen %1 bis %2").arg(grouped(from), grouped(to)));
        }
    }
    ++row;
    text(0, QStringLiteral("Empfindlichkeit"), m_bold);
    ++row;
    const Column columns[] = {historycsv::kWhen, historycsv::kSeconds, historycsv::kSensitivity};
    for (int c = 0; c < 3; ++c)
        text(lxw_col_t(c), historycsv::columnNames()[columns[c]], m_bold);
    ++row;
    // A sheet's rows end somewhere, even for a session whose sensitivity never kept still.
    const std::uint64_t room = std::uint64_t(m_sheetRows) - row - 1;
    // One row is kept back for the line that counts the rest. On a sheet of 1,000 rows with row at
    // 15, room is 984: the changes fill rows 15 to 998, and 999 is left for that line.
    const std::uint64_t shown = std::min(m_changeCount, room);
    // The entries written last may still be in the buffer, and the file stands at its end.
    if (!m_changes->flush() || !m_changes->seek(0))
        return reason(LXW_ERROR_READING_TMPFILE);
    for (std::uint64_t i = 0; i < shown; ++i, ++row) {
        Change change{};
        if (m_changes->read(reinterpret_cast<char *>(&change), sizeof change) != sizeof change)
            return reason(LXW_ERROR_READING_TMPFILE);
        worksheet_write_number(sheet, row, 0, spreadsheetTime(change.wallMs), m_when);
        // Counted from the same origin as the seconds in the data sheets, so a change can be found
        // there.
        worksheet_write_number(sheet, row, 1, double(change.sessionMs - m_originMs) / 1000,
                               m_seconds);
        worksheet_write_number(sheet, row, 2, change.sensitivity, nullptr);
    }
    if (shown < m_changeCount)
        text(0, QStringLiteral("… und %1 weitere Änderungen").arg(grouped(m_changeCount - shown)));
    return flushed();
}

void WorkbookFormat::addChart() {
    // At least one row, so that the ranges stay valid for an empty session; at most the first
    // sheet's.
    const std::size_t rows = std::max<std::size_t>(1, std::min(m_written, dataRows()));
    const QString &sheet = kDataSheet;
    ChartSpec spec;
    spec.title = QStringLiteral("Tiny13");
    if (m_first && m_last)
        spec.title +=
            QStringLiteral(" – ") +
            timeSpanText(QDateTime::fromMSecsSinceEpoch(m_first->wallMs, m_offsets.zone()),
                         QDateTime::fromMSecsSinceEpoch(m_last->wallMs, m_offsets.zone()));
    spec.x.title = historycsv::columnNames()[historycsv::kSeconds];
    spec.y.title = QStringLiteral("Spannung (V)");
    // Fixed to the whole range of a byte, so the PWM line keeps its scale from one session to the
    // next.
    spec.y2 = {QStringLiteral("PWM"), 0.0, 255.0};
    for (const auto &[column, second] :
         {std::pair(historycsv::kAdc2Volts, false), std::pair(historycsv::kAdc3Volts, false),
          std::pair(historycsv::kPwm, true)})
        spec.series.push_back({cell(sheet, column, 0),
                               reference(sheet, historycsv::kSeconds, 1, rows),
                               reference(sheet, column, 1, rows), second, second});
    m_chartXml = chartXml(spec);

    // The library's own chart, one axis only, makes the chart's parts; its XML is replaced.
    lxw_chart *chart = workbook_add_chart(m_book, LXW_CHART_SCATTER_STRAIGHT);
    // The library wants its references with a leading "=", which the chart's own XML must not
    // have.
    for (const ChartSeries &s : spec.series) {
        lxw_chart_series *series =
            chart_add_series(chart, utf8(QLatin1Char('=') + s.xCells).constData(),
                             utf8(QLatin1Char('=') + s.yCells).constData());
        chart_series_set_name(series, utf8(QLatin1Char('=') + s.name).constData());
    }
    chart_title_set_name(chart, utf8(spec.title).constData());
    chartsheet_set_chart(m_chartSheet, chart);
    m_title = spec.title;
}

// Called again and again until it returns nothing. The first call packs the workbook; this and the
// following ones return up to 1 MiB each. An empty result means finished or failed, and m_error
// tells which.
QByteArray WorkbookFormat::end(const Progress &progress) {
    const CNumericLocale c;
    if (!m_error.isEmpty())
        return {};
    if (!m_package && (!m_book || failed(pack(progress))))
        return {}; // failed, or handed out whole
    const QByteArray piece = m_package->read(kPieceBytes);
    // Nothing read before the end of the file is a read error, not the end.
    if (piece.isEmpty() && !m_package->atEnd()) {
        failed(QStringLiteral("Die Arbeitsmappe im Ordner für temporäre Dateien „%1“ lässt sich "
                              "nicht lesen (%2).")
                   .arg(tempFolder(), m_package->errorString()));
        return {};
    }
    // Runs from 0.95 to 1: with half of the package read it reports 0.975.
    progress(kRepackedShare + (1 - kRepackedShare) * double(m_package->pos()) /
                                  double(std::max<qint64>(1, m_package->size())));
    if (piece.isEmpty())
        drop(); // all handed out: the temporary files go now
    return piece;
}

// Finishes the workbook and leaves the package in m_package, ready to be read from its start. The
// facts and the chart must be in before the close, which writes the package and frees the
// workbook.
QString WorkbookFormat::pack(const Progress &progress) {
    QString error = writeFacts();
    if (!error.isEmpty())
        return error;
    addChart();
    const QByteArray title = utf8(m_title);
    lxw_doc_properties properties{};
    properties.title = const_cast<char *>(title.constData());
    workbook_set_properties(m_book, &properties);

    // What each sheet's rows took in the library's files: the packed sheet holds at least that.
    std::vector<std::uint64_t> rowBytes;
    std::uint64_t allRows = 0;
    for (lxw_worksheet *sheet : m_sheets) {
        // The files stand at their ends after flushed, so the position is the size.
        const long at = sheet->optimize_tmpfile ? std::ftell(sheet->optimize_tmpfile) : 0;
        rowBytes.push_back(at > 0 ? std::uint64_t(at) : 0);
        allRows += rowBytes.back();
    }
    // While the library packs them: the sheet's copy, the library's package and ours.
    const QStorageInfo disk(m_folder->path());
    const std::uint64_t largest = *std::max_element(rowBytes.begin(), rowBytes.end());
    // One sheet with 200 MB of rows asks for 200 MB for its copy, 50 MB for the two packages and 1
    // MiB, about 251 MB.
    if (disk.isValid() && std::uint64_t(disk.bytesAvailable()) < largest + allRows / 4 + (1u << 20))
        return QStringLiteral("Im Ordner für temporäre Dateien „%1“ ist zu wenig Platz, um die "
                              "Arbeitsmappe zusammenzusetzen.")
            .arg(tempFolder());
    // Has to come before the close, which takes the rows' files with it.
    const std::uint64_t packed = packedEstimate(m_sheets.front()->optimize_tmpfile, allRows);
    lxw_error closed = LXW_NO_ERROR;
    {
        // Reports from the watch's own thread, so progress must bear being called there. The block
        // ends the watch and joins its thread before the next report is made from this one.
        const PackageWatch watch(m_libraryPackage, packed,
                                 [&](double done) { progress(kClosingShare * done); });
        closed = workbook_close(m_book);
    }
    m_book = nullptr; // freed by the close, whatever it returned
    // The sheets were freed with the workbook; an empty list keeps drop and flushed from following
    // the old pointers.
    m_sheets.clear();
    if (closed)
        return reason(closed);
    progress(kClosingShare);

    QFile library(m_libraryPackage);
    m_package = std::make_unique<QFile>(m_folder->filePath(QStringLiteral("arbeitsmappe.xlsx")));
    if (!library.open(QIODevice::ReadOnly) || !m_package->open(QIODevice::ReadWrite))
        return reason(LXW_ERROR_READING_TMPFILE);
    // Copies the library's package and swaps in the chart with two axes; the sizes it returns
    // serve the check below.
    const RepackedWorkbook repacked = repackWorkbook(
        library, *m_package, {{QByteArrayLiteral("xl/charts/chart1.xml"), m_chartXml}});
    if (!repacked.error.isEmpty())
        return repacked.error;
    for (std::size_t i = 0; i < rowBytes.size(); ++i) {
        const auto member =
            repacked.sizes.find(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1).toUtf8());
        // A sheet's XML wraps its rows in more elements, so it must be larger than the rows alone.
        // An equal or smaller size means that rows were lost, which the library does not report.
        // The files are numbered from 1 in the order of m_sheets.
        if (member == repacked.sizes.end() || member->second <= rowBytes[i])
            return QStringLiteral("Die Zwischendateien im Ordner für temporäre Dateien „%1“ "
                                  "wurden unvollständig geschrieben (ist er voll?).")
                .arg(tempFolder());
    }
    // Closed first, since Windows does not delete an open file; removing it frees its space while
    // ours is handed out.
    library.close();
    QFile::remove(m_libraryPackage);
    if (!m_package->seek(0))
        return reason(LXW_ERROR_READING_TMPFILE);
    progress(kRepackedShare);
    return QString();
}
