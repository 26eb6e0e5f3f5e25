// SPDX-License-Identifier: MIT
// The workbook as the saving writes it, read back member by member: its sheets as the session's
// length asks, its numbers in the file's own notation whatever the locale, and a save that is
// cancelled or fails (the target's folder gone, no room for the library's temporary files)
// leaving neither a file under the name nor anything in the temporary folder, an older file
// as it was.
#include "historysaving.h"
#include "workbookformat.h"
#include "workbookticks.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unzip.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#if !defined(Q_OS_WIN)
#include <sys/resource.h>
#endif

namespace {

const WorkbookFacts kFacts{QStringLiteral("PC-Labor-3"), QStringLiteral("COM3")};

HistoryStore ticks(int n) {
    HistoryStore store;
    for (int i = 0; i < n; ++i)
        store.append(workbookTick(i));
    return store;
}

struct Saved {
    bool saved = false;
    QString error;
    int rowsProgressed = 0; // the steps of the rows, before the end's
    std::vector<std::pair<std::size_t, std::size_t>> steps; // each (done, total)
};

// Saves through the saving's worker; `onProgress` runs at each step.
Saved save(const HistoryStore &store, const QString &path, int sheetRows,
           const std::function<void(HistorySaving &, std::size_t done)> &onProgress = {}) {
    HistorySaving saving(store, path, nullptr, [sheetRows](std::int64_t origin, std::size_t n) {
        return std::make_unique<WorkbookFormat>(origin, n, kFacts, QTimeZone::systemTimeZone(),
                                                sheetRows);
    });
    Saved result;
    QEventLoop loop;
    QObject::connect(&saving, &HistorySaving::progressed, [&](std::size_t done, std::size_t total) {
        result.rowsProgressed += done <= store.size();
        result.steps.emplace_back(done, total);
        if (onProgress)
            onProgress(saving, done);
    });
    QObject::connect(&saving, &HistorySaving::finished, &loop, [&](bool ok, const QString &why) {
        result.saved = ok;
        result.error = why;
        loop.quit();
    });
    saving.start();
    loop.exec();
    return result;
}

// A member of the package, unpacked.
QByteArray member(const QString &path, const char *name) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    const auto close = qScopeGuard([zip] { unzClose(zip); });
    QByteArray bytes;
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return {};
    char buffer[1 << 14];
    for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    unzCloseCurrentFile(zip);
    return bytes;
}

QStringList sheetNames(const QString &path) {
    QStringList names;
    const QString book = QString::fromUtf8(member(path, "xl/workbook.xml"));
    static const QRegularExpression sheet(QStringLiteral("<sheet name=\"([^\"]+)\""));
    for (const QRegularExpressionMatch &m : sheet.globalMatch(book))
        names << m.captured(1);
    return names;
}

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sheetsFollowTheRows_data();
    void sheetsFollowTheRows();
    void numbersInAnyLocale();
    void theEndHasAShareOfTheProgress();
    void cancelledSaveLeavesNothing_data();
    void cancelledSaveLeavesNothing();
    void failedSaveSaysWhyAndLeavesNothing_data();
    void failedSaveSaysWhyAndLeavesNothing();
    void fullTemporaryFolderIsNoCutFile();
    void temporaryFolderOfAnyName_data();
    void temporaryFolderOfAnyName();

private:
    // The temporary folder the workbook's library writes into, this test's own, and the one
    // of the saved files.
    std::unique_ptr<QTemporaryDir> m_temp, m_files;
    QByteArray m_tempBefore;
    const char *m_tempVariable = nullptr;
    QStringList leftInTemp() const {
        return QDir(m_temp->path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

void TestWorkbook::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid() && m_files->isValid());
#if defined(Q_OS_WIN)
    m_tempVariable = "TMP";
#else
    m_tempVariable = "TMPDIR";
#endif
    m_tempBefore = qgetenv(m_tempVariable);
    qputenv(m_tempVariable, QFile::encodeName(m_temp->path()));
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_temp->path()).canonicalPath());
}

void TestWorkbook::cleanup() {
    qputenv(m_tempVariable, m_tempBefore);
    m_temp.reset();
    m_files.reset();
}

// One sheet of data while the rows fit (the column names take a row), then one more for each
// sheet's worth; the facts say which rows are where.
void TestWorkbook::sheetsFollowTheRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("sheets");
    const QStringList after{QStringLiteral("Diagramm"), QStringLiteral("Angaben")};
    QTest::newRow("no tick") << 0 << QStringList{QStringLiteral("Messwerte")} + after;
    QTest::newRow("one sheet full") << 3 << QStringList{QStringLiteral("Messwerte")} + after;
    QTest::newRow("one row more") << 4
                                  << QStringList{QStringLiteral("Messwerte"),
                                                 QStringLiteral("Messwerte 2")} +
                                         after;
    QTest::newRow("two full") << 6
                              << QStringList{QStringLiteral("Messwerte"),
                                             QStringLiteral("Messwerte 2")} +
                                     after;
    QTest::newRow("three") << 7
                           << QStringList{QStringLiteral("Messwerte"),
                                          QStringLiteral("Messwerte 2"),
                                          QStringLiteral("Messwerte 3")} +
                                  after;
}

void TestWorkbook::sheetsFollowTheRows() {
    QFETCH(int, rows);
    QFETCH(QStringList, sheets);
    const QDir dir(m_files->path());
    const QString path = dir.filePath(QStringLiteral("sitzung.xlsx"));
    const Saved saved = save(ticks(rows), path, 4);
    QVERIFY2(saved.saved, qPrintable(saved.error));
    QCOMPARE(sheetNames(path), sheets);
    const int data = int(sheets.size()) - 2;
    for (int s = 0; s < data; ++s) {
        const QByteArray sheet =
            member(path, qPrintable(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1)));
        // The column names, then three rows at most; the last sheet the rest.
        const int want = std::min(3, rows - 3 * s);
        QCOMPARE(int(sheet.count("<row ")), 1 + want);
        QVERIFY2(sheet.contains(QByteArrayLiteral("<pane ySplit=\"1\"")), sheet.left(600));
    }
    const QByteArray facts =
        member(path, qPrintable(QStringLiteral("xl/worksheets/sheet%1.xml").arg(data + 1)));
    QVERIFY(!facts.isEmpty());
    QCOMPARE(facts.contains("keine Messwerte"), rows == 0);
    QCOMPARE(facts.contains("das Diagramm zeigt nur das erste"), data > 1);
    QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(' ')));
}

// The file's numbers have a decimal point, also when the program runs in German, as
// QCoreApplication makes it when LC_ALL is de_DE.
void TestWorkbook::numbersInAnyLocale() {
#if defined(Q_OS_WIN)
    QSKIP("the Windows build's libxlsxwriter prints its numbers without the C library");
#else
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const auto restore = qScopeGuard([&] { std::setlocale(LC_ALL, before.c_str()); });
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        QSKIP("no de_DE.UTF-8 locale here (scripts/deps test makes it)");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    QCOMPARE(probe, "2,5"); // the C library itself now writes decimal commas
    const QDir dir(m_files->path());
    const QString path = dir.filePath(QStringLiteral("sitzung.xlsx"));
    const Saved saved = save(ticks(40), path, WorkbookFormat::kSheetRows);
    QVERIFY2(saved.saved, qPrintable(saved.error));
    const QByteArray sheet = member(path, "xl/worksheets/sheet1.xml");
    static const QRegularExpression values(QStringLiteral("<v>([^<]*)</v>"));
    int fractions = 0;
    for (const QRegularExpressionMatch &m : values.globalMatch(QString::fromUtf8(sheet))) {
        QVERIFY2(!m.captured(1).contains(QLatin1Char(',')), qPrintable(m.captured(0)));
        fractions += m.captured(1).contains(QLatin1Char('.'));
    }
    // The times, the seconds, the voltages.
    QVERIFY2(fractions > 40 * 2, qPrintable(QString::number(fractions)));
    // Nor in an attribute, such as the columns' widths.
    static const QRegularExpression commaNumber(QStringLiteral("=\"[0-9]+,[0-9]+\""));
    QVERIFY2(!commaNumber.match(QString::fromUtf8(sheet)).hasMatch(),
             qPrintable(commaNumber.match(QString::fromUtf8(sheet)).captured(0)));
    QVERIFY(sheet.contains("width=\"25."));
#endif
}

// Packing the sheets at the end takes about as long as writing their rows: the bar does not
// stand full meanwhile, but goes on through the end's share.
void TestWorkbook::theEndHasAShareOfTheProgress() {
    const HistoryStore store = ticks(60'000);
    const QString path = QDir(m_files->path()).filePath(QStringLiteral("sitzung.xlsx"));
    const Saved saved = save(store, path, WorkbookFormat::kSheetRows);
    QVERIFY2(saved.saved, qPrintable(saved.error));
    const auto total = std::size_t(double(store.size()) / (1 - WorkbookFormat::kEndShare));
    QVERIFY(!saved.steps.empty());
    std::size_t before = 0, inTheEnd = 0;
    for (const auto &[done, all] : saved.steps) {
        QCOMPARE(all, total);
        QVERIFY2(done >= before, qPrintable(QStringLiteral("%1 after %2").arg(done).arg(before)));
        before = done;
        inTheEnd += done > store.size() && done < total;
    }
    QCOMPARE(saved.steps.back().first, total);
    QVERIFY2(inTheEnd >= 2, qPrintable(QString::number(inTheEnd)));
}

// "Abbrechen" once rows are written, or once all are and the workbook is being closed (which
// takes seconds for a long session): no file under the name, or the older one as it was, and
// the library's temporary files gone.
void TestWorkbook::cancelledSaveLeavesNothing_data() {
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("atTheEnd");
    QTest::newRow("a new name") << false << false;
    QTest::newRow("over an older file") << true << false;
    QTest::newRow("at the end, a new name") << false << true;
    QTest::newRow("at the end, over an older file") << true << true;
}

void TestWorkbook::cancelledSaveLeavesNothing() {
    QFETCH(bool, before);
    QFETCH(bool, atTheEnd);
    const QDir dir(m_files->path());
    const QString path = dir.filePath(QStringLiteral("sitzung.xlsx"));
    if (before) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    // At the end: once the last rows are written, the workbook's end starts on the worker;
    // the cancel comes while it runs (its package takes a good part of a second here).
    const HistoryStore store = ticks(atTheEnd ? 150'000 : 60'000);
    const Saved saved =
        save(store, path, WorkbookFormat::kSheetRows, [&](HistorySaving &saving, std::size_t done) {
            if (!atTheEnd)
                saving.cancel();
            else if (done == store.size())
                QTimer::singleShot(0, &saving, &HistorySaving::cancel);
        });
    QVERIFY2(!saved.saved, "saved after Abbrechen");
    QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
    QCOMPARE(saved.rowsProgressed, atTheEnd ? int(store.size() + 8191) / 8192 : 1);
    // The cancel returns at once; the worker drops its files a moment later.
    const QStringList want = before ? QStringList{QStringLiteral("sitzung.xlsx")} : QStringList();
    QStringList left;
    const bool dropped = QTest::qWaitFor(
        [&] {
            left = dir.entryList(QDir::Files | QDir::Hidden);
            return left == want && leftInTemp().isEmpty();
        },
        10'000);
    QCOMPARE(left, want);
    QVERIFY2(dropped, qPrintable(leftInTemp().join(' ')));
    if (before)
        QCOMPARE(contents(path), QByteArray("alt"));
    QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(' ')));
}

void TestWorkbook::failedSaveSaysWhyAndLeavesNothing_data() {
    QTest::addColumn<bool>("noTargetFolder");
    QTest::addColumn<QString>("because");
    QTest::newRow("the target's folder gone") << true << QString();
    QTest::newRow("no temporary folder") << false << QStringLiteral("Ordner für temporäre Dateien");
}

void TestWorkbook::failedSaveSaysWhyAndLeavesNothing() {
    QFETCH(bool, noTargetFolder);
    QFETCH(QString, because);
    const QDir dir(m_files->path());
    const QString path = noTargetFolder ? dir.filePath(QStringLiteral("weg/sitzung.xlsx"))
                                        : dir.filePath(QStringLiteral("sitzung.xlsx"));
    QFile old(path);
    if (!noTargetFolder) {
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        qputenv(m_tempVariable, QFile::encodeName(dir.filePath(QStringLiteral("kein-ordner"))));
    }
    const Saved saved = save(ticks(100), path, WorkbookFormat::kSheetRows);
    QVERIFY(!saved.saved);
    QVERIFY2(!saved.error.isEmpty() && saved.error.contains(because), qPrintable(saved.error));
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, noTargetFolder ? QStringList() : QStringList{QStringLiteral("sitzung.xlsx")});
    if (!noTargetFolder)
        QCOMPARE(contents(path), QByteArray("alt"));
    QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(' ')));
}

// The library's temporary files hit a limit the saved file stays under (here the process's
// largest file): the save fails and says so, instead of a workbook with its rows cut off.
void TestWorkbook::fullTemporaryFolderIsNoCutFile() {
#if defined(Q_OS_WIN)
    QSKIP("no limit of a file's size on Windows");
#else
    const HistoryStore store = ticks(40'000); // about 13 MB of rows, 1.3 MB packed
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    std::signal(SIGXFSZ, SIG_IGN); // a write past it fails with EFBIG instead
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    rlimit limit = before;
    limit.rlim_cur = 4 << 20;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    const QDir dir(m_files->path());
    const QString path = dir.filePath(QStringLiteral("sitzung.xlsx"));
    const Saved saved = save(store, path, WorkbookFormat::kSheetRows);
    setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY2(!saved.saved, "a workbook was saved from rows that did not all reach the disk");
    QVERIFY2(saved.error.contains(QStringLiteral("temporäre Dateien")), qPrintable(saved.error));
    QVERIFY(dir.entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY2(leftInTemp().isEmpty(), qPrintable(leftInTemp().join(' ')));
    // Below the limit the same session saves.
    const Saved again = save(store, path, WorkbookFormat::kSheetRows);
    QVERIFY2(again.saved, qPrintable(again.error));
#endif
}

// A user's temporary folder lies under their name, which may have letters that Windows' ANSI
// code page lacks (the library opens its files there through that code page).
void TestWorkbook::temporaryFolderOfAnyName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Groß");
    QTest::newRow("Cyrillic") << QStringLiteral("Юлия");
}

void TestWorkbook::temporaryFolderOfAnyName() {
    QFETCH(QString, name);
    const QString temp = m_temp->filePath(name);
    QVERIFY(QDir().mkpath(temp));
#if defined(Q_OS_WIN)
    _wputenv_s(L"TMP", reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temp).utf16()));
#else
    qputenv(m_tempVariable, QFile::encodeName(temp));
#endif
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(temp).canonicalPath());
    const QString path = QDir(m_files->path()).filePath(QStringLiteral("sitzung.xlsx"));
    const Saved saved = save(ticks(500), path, WorkbookFormat::kSheetRows);
    QVERIFY2(saved.saved, qPrintable(saved.error));
    QCOMPARE(sheetNames(path).size(), 3);
    QVERIFY(member(path, "xl/worksheets/sheet1.xml").count("<row ") == 501);
    QVERIFY2(QDir(temp).isEmpty(), qPrintable(QDir(temp).entryList().join(' ')));
}

QTEST_MAIN(TestWorkbook)
#include "test_workbook.moc"
