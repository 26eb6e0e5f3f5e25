// SPDX-License-Identifier: MIT
// Qt's own texts in the window's German: the port box's right-click menu.
#include "form1.h"
#include "qttranslations.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

// Installs Qt's translations, then builds the form and checks the entries of its port box's
// standard menu without ever showing it.
class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void portBoxMenuIsGerman();
};

void TestQtTranslations::portBoxMenuIsGerman() {
    // Has to precede the menu's creation, since Qt looks up the entries' texts as it builds them.
    QVERIFY2(installQtTranslations(),
             qPrintable("no qtbase_de.qm in " + qtTranslationFolders().join(", ")));
    Form1 form;
    auto *text1 = form.findChild<QLineEdit *>("Text1");
    QVERIFY(text1);
    // The caller owns this menu, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(text1->createStandardContextMenu());
    QStringList texts;
    // Mnemonic and shortcut are cut away before comparing: "&Copy\tCtrl+C" becomes "Copy".
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("Alles auswählen")), qPrintable(texts.join(", ")));
    QVERIFY2(!texts.contains(QStringLiteral("Select All")), qPrintable(texts.join(", ")));
}

QTEST_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
