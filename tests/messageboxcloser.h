// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

// While it lives, answers every modal message box with OK (once it has been open for
// `openFor`) and keeps what each one showed: its text, its reason beneath (the informative
// text), its details, its title, and how it looked.
class MessageBoxCloser {
public:
    struct Box {
        QString text;
        QString reason;
        QString details;
        QString title;
        qsizetype buttonCount = 0;
        qsizetype answerCount = 0; // the buttons that close it; not the details' toggle
        QMessageBox::StandardButtons standardButtons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat reasonFormat = Qt::AutoText;
        bool okHasIcon = false;
    };

    // The timer also fires inside the nested event loop of a box's exec(), which is how a box gets
    // answered while the code that opened it is still blocked in that call.
    explicit MessageBoxCloser(std::chrono::milliseconds openFor = std::chrono::milliseconds(0)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, openFor] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // A box not seen on the previous tick starts its own wait. Since m_open is a QPointer,
            // it turns null when its box is deleted, so a new box at the same address is not taken
            // for the old one.
            if (box != m_open) {
                m_open = box;
                m_openSince.start();
            }
            // With openFor at 0 the box is answered on the tick that finds it; with 100, on the
            // first tick at least 100 ms after that one.
            if (m_openSince.elapsed() < openFor.count())
                return;
            Box shown;
            shown.text = box->text();
            shown.reason = box->informativeText();
            shown.details = box->detailedText();
            shown.title = box->windowTitle();
            shown.buttonCount = box->buttons().size();
            // The details toggle has ActionRole, so a box with OK and details counts two buttons
            // but one answer.
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) != QMessageBox::ActionRole)
                    ++shown.answerCount;
            shown.standardButtons = box->standardButtons();
            shown.icon = box->icon();
            // Found by the object name Qt gives it; without such a label, reasonFormat stays
            // AutoText.
            if (auto *label =
                    box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
                shown.reasonFormat = label->textFormat();
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            shown.okHasIcon = ok && !ok->icon().isNull();
            // Kept before the click, whose handlers may open a further box that must come later in
            // the list. Clearing m_open makes the same box object, if shown again, wait its full
            // time anew.
            m_boxes << shown;
            m_open = nullptr;
            // A box without an OK button is rejected instead, so that it still closes.
            if (ok)
                ok->click();
            else
                box->reject();
        });
        m_timer.start(20);
    }
    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const { return collect(&Box::text); }
    QStringList reasons() const { return collect(&Box::reason); }
    QStringList details() const { return collect(&Box::details); }
    QStringList titles() const { return collect(&Box::title); }
    QList<qsizetype> buttonCounts() const { return collect(&Box::buttonCount); }
    QList<qsizetype> answerCounts() const { return collect(&Box::answerCount); }

private:
    // Lists one field over all boxes in the order they were answered, so index i means the same
    // box in texts(), titles() and the rest.
    template <typename T> QList<T> collect(T Box::*field) const {
        QList<T> out;
        for (const Box &b : m_boxes)
            out << b.*field;
        return out;
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_open;
    QElapsedTimer m_openSince;
    QList<Box> m_boxes;
};
