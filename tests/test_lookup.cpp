// SPDX-License-Identifier: MIT
// Which serial library the loader takes. Run plainly, and by stale_library.sh in a mount
// namespace whose system library cache holds a stand-in (STALE_STAND_IN=1).
#include "module1.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTest>

class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void theProgramsOwnLibraryWins();
    void theSystemSearchWouldFindTheStandIn();
};

void TestLookup::theProgramsOwnLibraryWins() {
    QCOMPARE(QString::fromStdString(Module1::libraryPath()),
             QCoreApplication::applicationDirPath() + QStringLiteral("/libtarvos.so"));
}

void TestLookup::theSystemSearchWouldFindTheStandIn() {
    if (!qEnvironmentVariableIsSet("STALE_STAND_IN"))
        QSKIP("no stand-in in the system library cache");
    // The stand-in has a control function of its own that the real library lacks: so the
    // system's search, asked by name, does reach the stale copy.
    QLibrary bySystemSearch(QStringLiteral("tarvos"));
    QVERIFY2(bySystemSearch.load(), qPrintable(bySystemSearch.errorString()));
    QVERIFY(bySystemSearch.resolve("_ZN4fake5resetEv") != nullptr);
}

QTEST_GUILESS_MAIN(TestLookup)
#include "test_lookup.moc"
