// SPDX-License-Identifier: MIT
#pragma once

// A session saved as an Excel workbook (.xlsx), for Excel and LibreOffice Calc: the CSV's columns
// (historycsv) as typed cells on "Messwerte", continued on "Messwerte 2" and on when a session
// has more rows than a worksheet holds; a ready chart on "Diagramm" (ADC2, ADC3 as shown and the
// PWM on a second axis, over the seconds, of the first sheet); and the session's facts on
// "Angaben". Written by libxlsxwriter in its constant-memory mode, row by row as the ticks come,
// its temporary files in the system's folder for them; at the end the library packs the sheets
// and the package comes out a piece at a time.

#include "historysaving.h"
#include "saveformat.h"
#include "zoneoffsets.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_chartsheet;
struct lxw_format;
class QFile;
class QTemporaryDir;

// What the ticks do not say about their session, for the facts sheet; empty: not known.
struct WorkbookFacts {
    QString computer; // the PC's name
    QString port;     // "COM3"
};

class WorkbookFormat : public SaveFormat {
public:
    // The rows of a worksheet, the line of column names among them.
    static constexpr int kSheetRows = 1'048'576;
    // The part of a save's time the end takes: packing the sheets costs about as much as
    // writing their rows.
    static constexpr double kEndShare = 0.5;

    // `ticks` rows will come, their seconds counted from `originMs`. `sheetRows` below
    // kSheetRows lets a test see the sessions that continue on further sheets.
    WorkbookFormat(std::int64_t originMs, std::size_t ticks, const WorkbookFacts &facts,
                   const QTimeZone &zone = QTimeZone::systemTimeZone(), int sheetRows = kSheetRows);
    ~WorkbookFormat() override;
    // What makes one for HistorySaving, in the system's time zone.
    static HistorySaving::FormatMaker maker(const WorkbookFacts &facts);
    WorkbookFormat(const WorkbookFormat &) = delete;
    WorkbookFormat &operator=(const WorkbookFormat &) = delete;

    QByteArray begin() override;
    void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) override;
    QByteArray end(const Progress &progress) override;
    QString error() const override { return m_error; }
    double endShare() const override { return kEndShare; }

private:
    struct Change {
        std::int64_t wallMs;
        std::int64_t sessionMs;
        int sensitivity;
    };
    QString start();
    QString startBook();
    QString write(const HistoryTick &tick);
    QString writeFacts();
    void addChart();
    QString pack(const Progress &progress);
    QString flushed() const;
    bool failed(const QString &error);
    std::size_t dataRows() const { return std::size_t(m_sheetRows - 1); }
    double spreadsheetTime(std::int64_t wallMs);
    void drop();

    WorkbookFacts m_facts;
    ZoneOffsets m_offsets;
    int m_sheetRows = kSheetRows;
    std::size_t m_total = 0;
    std::int64_t m_originMs = 0;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_folder;
    QByteArray m_folderName;  // as the library takes it; it keeps the pointer
    QString m_libraryPackage; // the library's finished workbook, before the chart goes in
    lxw_workbook *m_book = nullptr;
    std::vector<lxw_worksheet *> m_sheets; // the data's, then the facts'
    lxw_chartsheet *m_chartSheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_when = nullptr;
    lxw_format *m_seconds = nullptr;
    lxw_format *m_volts = nullptr;
    std::size_t m_written = 0;
    std::optional<HistoryTick> m_first, m_last;
    // The sensitivity at the start and each change, kept in the temporary folder until the
    // facts are written: a session may change it on every tick.
    std::unique_ptr<QFile> m_changes;
    std::uint64_t m_changeCount = 0;
    QString m_title;
    QByteArray m_chartXml;
    // The workbook as it is saved, read out piece by piece at the end.
    std::unique_ptr<QFile> m_package;
};
