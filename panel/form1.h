// SPDX-License-Identifier: MIT
#pragma once

// The window Form1 and its window-level values.

#include "measurementcycle.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class ScrollBar;
class Shape;

// Values that live as long as the window.
struct WindowLevelValues {
    std::optional<int> pwmvalue; // empty until the PWM scroll bar first changes
    std::int16_t adc3value = 0;
};

// The front panel: readouts, the ADC3 bar, the PWM and sensitivity scroll bars, the port
// number and "Open COM".
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

signals:
    // A tick's readings, with the PWM setting last sent, once the tick's line work and its
    // readouts are done.
    void measured(const TickReadings &readings, std::optional<int> pwmvalue);
    // "Open COM" was pressed for this port ("COM3").
    void portOpened(const QString &port);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();

    void Form_Load();
    void Form_Unload();
    void Command1_Click();
    void HScroll1_Change();
    void HScroll2_Change();
    void Timer1_Timer();

    WindowLevelValues m_values;

    QLineEdit *m_Text1 = nullptr;
    QLineEdit *m_Text2 = nullptr;
    QLineEdit *m_Text3 = nullptr;
    QLineEdit *m_Text5 = nullptr;
    QLabel *m_Label1 = nullptr;
    QLabel *m_Label2 = nullptr;
    QLabel *m_Label3 = nullptr;
    QLabel *m_Label4 = nullptr;
    QLabel *m_Label5 = nullptr;
    QLabel *m_Label6 = nullptr;
    QLabel *m_Label7 = nullptr;
    QLabel *m_Label8 = nullptr;
    ScrollBar *m_HScroll1 = nullptr;
    ScrollBar *m_HScroll2 = nullptr;
    QPushButton *m_Command1 = nullptr;
    Shape *m_Shape1 = nullptr;
    Shape *m_Shape2 = nullptr;
    Shape *m_Line1 = nullptr;
    Shape *m_Line2 = nullptr;
    Shape *m_Line3 = nullptr;
    QTimer *m_Timer1 = nullptr;
    bool m_unloaded = false;
};
