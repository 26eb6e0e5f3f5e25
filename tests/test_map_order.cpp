// SPDX-License-Identifier: MIT
// The port map on every system: its lines with the system's devices, its files as each system
// reads them, and which setting names a port, first match winning: the variable, on Windows
// the policy, the user's map, the system's (Windows: the machine's) map. The ports' devices
// here name nothing, so each open fails and its line says which setting named the device.
// Under wine in the build's shared prefix: the ports are 240 and above, which no other test
// uses, and the policy value and the user's map are removed again.
#include "environment.h"
#include "portmap.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

void writeFile(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

#ifdef Q_OS_WIN
// The device of a map line that names nothing on this system.
const QByteArray kUser = "COM251", kSystem = "COM252", kPolicy = "COM253", kVariable = "COM254";

// The policy value as Group Policy writes it: each line a string of a REG_MULTI_SZ; a REG_SZ
// or a number as a hand-made one might be.
void writePolicy(const QByteArray &lines, DWORD type = REG_MULTI_SZ) {
    HKEY key = nullptr;
    const std::wstring name = QString::fromUtf8(tarvos::kPolicyKey).toStdWString();
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0,
                             KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
             LSTATUS(ERROR_SUCCESS));
    const std::wstring value = QString::fromUtf8(tarvos::kPolicyValue).toStdWString();
    std::wstring data = QString::fromUtf8(lines).toStdWString();
    if (type == REG_MULTI_SZ) {
        for (wchar_t &c : data)
            if (c == L'\n')
                c = L'\0';
        data += L'\0';
    }
    LSTATUS status = ERROR_SUCCESS;
    if (type == REG_DWORD) {
        const DWORD number = 3;
        status = RegSetValueExW(key, value.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE *>(&number), sizeof number);
    } else {
        status = RegSetValueExW(key, value.c_str(), 0, type,
                                reinterpret_cast<const BYTE *>(data.c_str()),
                                static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    QCOMPARE(status, LSTATUS(ERROR_SUCCESS));
}

void removePolicy() {
    const std::wstring name = QString::fromUtf8(tarvos::kPolicyKey).toStdWString();
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), KEY_WOW64_64KEY, 0);
}
#else
const QByteArray kUser = "/nonexistent/user", kSystem = "/nonexistent/system",
                 kPolicy = "/nonexistent/policy", kVariable = "/nonexistent/variable";
#endif

} // namespace

class TestMapOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void devices_data();
    void devices();
    void files_data();
    void files();
    void firstMatchWins_data();
    void firstMatchWins();
#ifdef Q_OS_WIN
    void policy_data();
    void policy();
#endif

private:
    QString userMap() const {
        return QString::fromStdString(tarvos::userMapPath());
    }
    QString systemMap() const {
        return m_dir.filePath("machine/ports.txt");
    }
    void clear();
    QTemporaryDir m_dir;
};

void TestMapOrder::initTestCase() {
    QVERIFY(m_dir.isValid());
#ifndef Q_OS_WIN
    setVariable("XDG_CONFIG_HOME", m_dir.filePath("config"));
#endif
    setVariable("TARVOS_SYSTEM_PORTS", QDir::toNativeSeparators(systemMap()));
    QVERIFY(!userMap().isEmpty());
    TIMEOUTS(100);
}

void TestMapOrder::clear() {
    QFile::remove(userMap());
    QFile::remove(systemMap());
    setVariable("TARVOS_COM241", QString());
#ifdef Q_OS_WIN
    removePolicy();
#endif
}

void TestMapOrder::init() {
    clear();
}

void TestMapOrder::cleanupTestCase() {
    clear();
}

// The devices a line may name: sim on every system, else the system's own kind of name.
void TestMapOrder::devices_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("device"); // empty: the line is bad
    QTest::newRow("sim") << QByteArray("COM3 = SIM") << "sim";
#ifdef Q_OS_WIN
    const QString rule = "the device of COM3 must be a COM port (COM5), a device path "
                         "(\\\\.\\COM5) or sim";
    QTest::newRow("COM5") << QByteArray("COM3 = COM5") << "COM5";
    QTest::newRow("com5 in small letters") << QByteArray("COM3=com5") << "COM5";
    QTest::newRow("past 255") << QByteArray("COM3 = COM300") << "COM300";
    QTest::newRow("a device path") << QByteArray("COM3 = \\\\.\\CNCA0 # com0com") << "\\\\.\\CNCA0";
    QTest::newRow("a Linux path") << QByteArray("COM3 = /dev/ttyUSB0") << rule;
    QTest::newRow("COM0") << QByteArray("COM3 = COM0") << rule;
    QTest::newRow("a leading zero") << QByteArray("COM3 = COM05") << rule;
    QTest::newRow("a number alone") << QByteArray("COM3 = 5") << rule;
    QTest::newRow("a bare device prefix") << QByteArray("COM3 = \\\\.\\") << rule;
#else
    const QString rule = "the device of COM3 must be an absolute path or sim";
    QTest::newRow("an absolute path") << QByteArray("COM3 = /dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::newRow("a Windows name") << QByteArray("COM3 = COM5") << rule;
#endif
}

void TestMapOrder::devices() {
    QFETCH(QByteArray, line);
    QFETCH(QString, device);
    std::string problem;
    int meant = 0;
    const auto entry = tarvos::parseMapLine(line.toStdString(), problem, meant);
    QCOMPARE(meant, 3);
    if (device.startsWith("the device")) {
        QVERIFY(!entry);
        QCOMPARE(QString::fromStdString(problem), device);
        return;
    }
    QVERIFY2(entry, problem.c_str());
    QCOMPARE(QString::fromStdString(entry->device), device);
    // The line tarvos-ports writes reads back as the same mapping.
    const auto again = tarvos::parseMapLine(tarvos::mapLine(3, entry->device), problem);
    QVERIFY(again);
    QCOMPARE(again->device, entry->device);
}

// A map file as the system reads it: a Windows editor's byte-order mark and CR LF; what is no
// map file is skipped whole.
void TestMapOrder::files_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("unreadable");
    QTest::newRow("Notepad's") << "notepad" << 2 << "";
    QTest::newRow("missing") << "missing" << 0 << "";
    QTest::newRow("a folder") << "folder" << 0 << "is a directory";
    QTest::newRow("a megabyte") << "megabyte" << 1 << "";
    QTest::newRow("a byte more") << "oversized" << 0 << "is larger than a map can be";
}

void TestMapOrder::files() {
    QFETCH(QString, kind);
    QFETCH(int, entries);
    QFETCH(QString, unreadable);
    const QString map = m_dir.filePath("files/" + kind + "/ports.txt");
    const QByteArray good = "COM241 = " + kSystem + "\r\n";
    const auto megabyte = static_cast<qsizetype>(tarvos::kMaxMapBytes);
    if (kind == "notepad") {
        writeFile(map, "\xEF\xBB\xBF# Klasse 7b\r\n" + good + "COM242 = sim\r\n");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(map));
    } else if (kind == "megabyte" || kind == "oversized") {
        const QByteArray comment = "#" + QByteArray(megabyte - good.size() - 2, 'x') + "\n";
        writeFile(map, comment + good + (kind == "oversized" ? "\n" : ""));
    }
    const tarvos::PortMap read = tarvos::readPortMap(QDir::toNativeSeparators(map).toStdString());
    QCOMPARE(read.present, kind != "missing");
    QVERIFY2(QString::fromStdString(read.unreadable).startsWith(unreadable),
             read.unreadable.c_str());
    QCOMPARE(read.unreadable.empty(), unreadable.isEmpty());
    QCOMPARE(int(read.entries.size()), entries);
    QVERIFY2(read.problems.empty(), read.problems.empty() ? "" : read.problems[0].c_str());
    if (entries > 0) {
        QCOMPARE(read.entries[0].port, 241);
        QCOMPARE(QByteArray::fromStdString(read.entries[0].device), kSystem);
    }
    if (kind == "notepad") {
        QCOMPARE(read.entries[0].line, 2);
        QCOMPARE(read.entries[1].device, std::string("sim"));
    }
}

// Which setting names COM241: the first that maps it, or one whose line for it is bad.
void TestMapOrder::firstMatchWins_data() {
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QByteArray>("policy"); // the policy's lines (Windows only)
    QTest::addColumn<QByteArray>("user");   // the user's map
    QTest::addColumn<QByteArray>("system"); // the system's map
    QTest::addColumn<QString>("winner");    // variable, policy, user, system, default
    QTest::addColumn<int>("line");          // of the winner's map; for a bad line, its line
    const QByteArray user = "COM241 = " + kUser + "\n";
    const QByteArray system = "COM241 = " + kSystem + "\n";
    const QByteArray none;
    QTest::newRow("the user's map over the system's")
        << false << none << user << system << "user" << 1;
    QTest::newRow("the system's map alone") << false << none << none << system << "system" << 1;
    QTest::newRow("nothing: the default") << false << none << none << none << "default" << 0;
    QTest::newRow("another port's line")
        << false << none << QByteArray("COM242 = sim\n") << system << "system" << 1;
    QTest::newRow("a bad line in the user's map")
        << false << none << QByteArray("# mine\nCOM241 = x\n") << system << "bad user" << 2;
    QTest::newRow("the variable over a bad line")
        << true << none << QByteArray("COM241 = x\n") << system << "variable" << 0;
#ifdef Q_OS_WIN
    const QByteArray policy = "# Raum 104\nCOM241 = " + kPolicy + "\n";
    QTest::newRow("the policy over both maps")
        << false << policy << user << system << "policy" << 2;
    QTest::newRow("the variable over the policy")
        << true << policy << user << system << "variable" << 0;
    QTest::newRow("the policy for another port")
        << false << QByteArray("COM242 = sim\n") << user << system << "user" << 1;
    QTest::newRow("a bad line in the policy")
        << false << QByteArray("COM241 = /dev/ttyUSB0\n") << user << system << "bad policy" << 1;
#endif
}

void TestMapOrder::firstMatchWins() {
    QFETCH(bool, variable);
    QFETCH(QByteArray, policy);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system);
    QFETCH(QString, winner);
    QFETCH(int, line);
    if (variable)
        setVariable("TARVOS_COM241", QString::fromUtf8(kVariable));
#ifdef Q_OS_WIN
    if (!policy.isEmpty())
        writePolicy(policy);
    const QString policyPath = QString::fromStdString(tarvos::policyMapPath());
#else
    QVERIFY(policy.isEmpty());
    const QString policyPath;
#endif
    if (!user.isEmpty())
        writeFile(userMap(), user);
    if (!system.isEmpty())
        writeFile(systemMap(), system);
    const QString userPath = QDir::toNativeSeparators(userMap());
    const QString systemPath = QDir::toNativeSeparators(systemMap());
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM241:9600,N,8,1"), int16_t(0));
    const QString said = QString::fromUtf8(capture.finish());
    const QString error = QString::fromUtf8(LASTERROR());
    const QString reason = QString::fromUtf8(LASTREASON());
    if (winner.startsWith("bad ")) {
        const QString at =
            (winner == "bad user" ? userPath : policyPath) + ":" + QString::number(line);
        QCOMPARE(reason, "mapline " + at);
        QVERIFY2(error.startsWith("cannot open COM241: its line " + at + " was skipped"),
                 qPrintable(error));
        return;
    }
    if (winner == "default") {
        QVERIFY2(!error.contains("named by"), qPrintable(error));
        QStringList maps{userPath, systemPath};
        if (!policyPath.isEmpty())
            maps.prepend(policyPath);
        QVERIFY2(error.contains("(maps read: " + maps.join(", ") + ")"), qPrintable(error));
        QVERIFY2(said.contains(error), qPrintable(said));
        return;
    }
    const QByteArray device = winner == "variable" ? kVariable
                              : winner == "policy" ? kPolicy
                              : winner == "user"   ? kUser
                                                   : kSystem;
    const QString setting = winner == "variable" ? QStringLiteral("TARVOS_COM241")
                                                 : (winner == "policy" ? policyPath
                                                    : winner == "user" ? userPath
                                                                       : systemPath) +
                                                       ":" + QString::number(line);
    QVERIFY2(error.startsWith("cannot open COM241 (\"" + QString::fromUtf8(device) +
                              "\", named by " + setting + "): "),
             qPrintable(error));
}

#ifdef Q_OS_WIN
// The policy value as Group Policy, Intune or a script may leave it: its problems are told with
// the value's path and line, as a file's are; a value that is no text is skipped whole.
void TestMapOrder::policy_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("said"); // the start of the first problem, or of why unreadable
    QTest::newRow("lines") << QByteArray("COM241 = COM5\nCOM242=sim") << int(REG_MULTI_SZ) << 2
                           << "";
    QTest::newRow("a bad line") << QByteArray("COM241 = COM5\nCOM7 COM8\nCOM242=sim")
                                << int(REG_MULTI_SZ) << 2
                                << ":2: not of the form COM<n> = <device>";
    QTest::newRow("one line as REG_SZ") << QByteArray("COM241 = COM5") << int(REG_SZ) << 1 << "";
    QTest::newRow("a number") << QByteArray() << int(REG_DWORD) << 0
                              << "is not text (REG_MULTI_SZ, one line a string)";
}

void TestMapOrder::policy() {
    QFETCH(QByteArray, lines);
    QFETCH(int, type);
    QFETCH(int, entries);
    QFETCH(QString, said);
    writePolicy(lines, DWORD(type));
    const tarvos::PortMap map = tarvos::readPolicyMap();
    QCOMPARE(QString::fromStdString(map.path),
             QStringLiteral("HKLM\\Software\\Policies\\Tiny13 Panel\\Ports"));
    QVERIFY(map.present);
    QCOMPARE(int(map.entries.size()), entries);
    if (entries > 0)
        QCOMPARE(map.entries[0].device, std::string("COM5"));
    if (type == REG_DWORD) {
        QCOMPARE(QString::fromStdString(map.unreadable), said);
        return;
    }
    QCOMPARE(map.unreadable, std::string());
    QCOMPARE(map.problems.empty(), said.isEmpty());
    if (!said.isEmpty())
        QCOMPARE(QString::fromStdString(map.problems[0]), map.path.c_str() + said);
    if (entries == 2)
        QCOMPARE(map.entries[1].line, said.isEmpty() ? 2 : 3);
    removePolicy();
    QCOMPARE(tarvos::readPolicyMap().present, false);
}
#endif

QTEST_GUILESS_MAIN(TestMapOrder)
#include "test_map_order.moc"
