// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// While it lives, answers every modal message box with OK and keeps the texts it showed, its
// reasons beneath them (informative texts) and their titles.
class MessageBoxCloser {
public:
    MessageBoxCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts << box->text();
                m_reasons << box->informativeText();
                m_titles << box->windowTitle();
                m_buttons << box->buttons().size();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    const QStringList &texts() const { return m_texts; }
    const QStringList &reasons() const { return m_reasons; }
    const QStringList &titles() const { return m_titles; }
    const QList<qsizetype> &buttonCounts() const { return m_buttons; }

private:
    QTimer m_timer;
    QStringList m_texts;
    QStringList m_reasons;
    QStringList m_titles;
    QList<qsizetype> m_buttons;
};
