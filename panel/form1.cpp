// SPDX-License-Identifier: MIT
#include "form1.h"

#include "boardcommands.h"
#include "measurementcycle.h"
#include "module1.h"
#include "numtext.h"
#include "portfailure.h"
#include "portopening.h"
#include "scrollbar.h"
#include "shape.h"
#include "tickreadings.h"
#include "twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int kClientWidthTwips = 6825;
constexpr int kClientHeightTwips = 3840;
const QColor kRed(255, 0, 0);

// The layout was drawn for MS Sans Serif; Liberation Sans is the nearest that Debian has.
QFont panelFont(double points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The two system colours of the layout: 3-D light (22) and window text (8).
QColor light3d(const QWidget *w) {
    return w->palette().color(QPalette::Midlight);
}
QColor windowText(const QWidget *w) {
    return w->palette().color(QPalette::WindowText);
}

template <typename W> W *place(QWidget *parent, const char *name, QRect twips) {
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(twips);
    return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, QRect twips) {
    auto *l = place<QLabel>(parent, name, twips);
    l->setText(caption);
    return l;
}

QLineEdit *textBox(QWidget *parent, const char *name, const QString &text, QRect twips,
                   const QFont &font) {
    auto *t = place<QLineEdit>(parent, name, twips);
    t->setFont(font);
    t->setText(text);
    return t;
}

ScrollBar *scrollBar(QWidget *parent, const char *name, int maximum, QRect twips) {
    auto *s = place<ScrollBar>(parent, name, twips);
    s->setRange(1, maximum);
    s->setValue(1);
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setFocusPolicy(Qt::StrongFocus);
    return s;
}

// Shows a new readout from its first character: a line edit scrolls to the cursor, and the
// blanks at the end would push the digits out of sight.
void showReadout(QLineEdit *box, const QString &text) {
    box->setText(text);
    box->setCursorPosition(0);
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tiny13, AD und PWM neu"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tiny13-panel-256.png")));
    setFont(panelFont(8.25, true));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, light3d(this));
    setPalette(pal);
    setAutoFillBackground(true);

    buildLayout();

    connect(m_Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_HScroll1, &ScrollBar::changed, this, &Form1::HScroll1_Change);
    connect(m_HScroll2, &ScrollBar::changed, this, &Form1::HScroll2_Change);
    connect(m_Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    Form_Load();
}

void Form1::buildLayout() {
    const QFont readoutFont = panelFont(24, true);

    m_Text2 =
        textBox(this, "Text2", QStringLiteral("  "), twipsRect(825, 240, 1935, 675), readoutFont);
    m_Label3 = label(this, "Label3", QStringLiteral("ADC2"), twipsRect(120, 480, 495, 375));
    m_Text5 = textBox(this, "Text5", QString(), twipsRect(3900, 240, 2745, 675), readoutFont);
    m_Label7 = label(this, "Label7", QStringLiteral("Frequenz"), twipsRect(2895, 480, 885, 240));
    m_Text3 = textBox(this, "Text3", QString(), twipsRect(855, 1275, 1935, 675), readoutFont);
    m_Label4 = label(this, "Label4", QStringLiteral("ADC3"), twipsRect(135, 1560, 495, 375));
    // Opaque in 3-D light, as laid out; the window's own background is the same colour.
    for (QLabel *l : {m_Label3, m_Label4}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, light3d(this));
        l->setPalette(pal);
        l->setAutoFillBackground(true);
    }

    m_Shape2 = place<Shape>(this, "Shape2", twipsRect(4035, 1395, 30, 480));
    m_Shape2->setFill(kRed);
    m_Shape2->setOutline(windowText(this));
    m_Shape1 = place<Shape>(this, "Shape1", twipsRect(4020, 1380, 2505, 495));
    m_Shape1->setOutline(kRed);

    // Tick lines from the frame's top edge downward, a quarter, a half and three quarters along.
    auto tickLine = [this](const char *name, int x, int bottom) {
        auto *line = place<Shape>(this, name,
                                  QRect(twipsToPixels(x), twipsToPixels(1380), 1,
                                        twipsToPixels(bottom) - twipsToPixels(1380)));
        line->setFill(windowText(this));
        return line;
    };
    m_Line2 = tickLine("Line2", 4650, 1860);
    m_Line1 = tickLine("Line1", 5265, 1875);
    m_Line3 = tickLine("Line3", 5895, 1860);

    m_Label8 =
        label(this, "Label8", QStringLiteral("Ausgabewert:"), twipsRect(945, 1995, 1155, 255));
    m_Label5 = label(this, "Label5", QStringLiteral("1"), twipsRect(2265, 2010, 480, 165));
    m_HScroll1 = scrollBar(this, "HScroll1", 248, twipsRect(870, 2280, 1980, 375));
    // Transparent, in the window's text colour: a label's own defaults.
    m_Label2 = label(this, "Label2", QStringLiteral("PWM"), twipsRect(135, 2400, 615, 255));
    m_Label1 = label(this, "Label1", QStringLiteral("Empfindlichkeit der Anzeige"),
                     twipsRect(4005, 1965, 2490, 240));
    m_HScroll2 = scrollBar(this, "HScroll2", 50, twipsRect(4110, 2295, 1980, 375));
    m_Label6 = label(this, "Label6", QStringLiteral("1"), twipsRect(5025, 2745, 465, 210));

    m_Command1 = place<QPushButton>(this, "Command1", twipsRect(1395, 3000, 1215, 375));
    m_Command1->setText(QStringLiteral("Open COM"));
    m_Command1->setAutoDefault(false);
    m_Text1 = textBox(this, "Text1", QStringLiteral("3"), twipsRect(2805, 3015, 255, 360),
                      panelFont(12, false));

    setTabOrder(m_Text2, m_HScroll1);
    setTabOrder(m_HScroll1, m_Command1);
    setTabOrder(m_Command1, m_Text1);
    setTabOrder(m_Text1, m_Text3);
    setTabOrder(m_Text3, m_Text5);
    setTabOrder(m_Text5, m_HScroll2);
    m_Text2->setFocus();

    // Names for screen readers, in the window's language; nothing visible changes. A label
    // beside a control is its buddy.
    m_Text2->setAccessibleName(QStringLiteral("ADC2"));
    m_Text3->setAccessibleName(QStringLiteral("ADC3"));
    m_Text5->setAccessibleName(QStringLiteral("Frequenz"));
    m_HScroll1->setAccessibleName(QStringLiteral("PWM"));
    m_HScroll2->setAccessibleName(QStringLiteral("Empfindlichkeit der Anzeige"));
    m_Text1->setAccessibleName(QStringLiteral("COM-Nummer"));
    m_Command1->setAccessibleName(m_Command1->text());
    m_Label3->setBuddy(m_Text2);
    m_Label4->setBuddy(m_Text3);
    m_Label7->setBuddy(m_Text5);
    m_Label2->setBuddy(m_HScroll1);
    m_Label1->setBuddy(m_HScroll2);
    // Enter on the focused button presses it, as Space does (a plain window has no default
    // button to take Enter).
    m_Command1->installEventFilter(this);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    // The coarse default may drift by 5 %; the board is polled on a fixed period.
    m_Timer1->setTimerType(Qt::PreciseTimer);
    m_Timer1->setInterval(kTickPeriod);
}

void Form1::Form_Load() {
    m_Timer1->stop();
}

void Form1::Form_Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_Timer1->stop(); // no traffic after the port is closed
    Module1::CLOSECOM();
}

bool Form1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_Command1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_Command1->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent *event) {
    Form_Unload();
    event->accept();
}

void Form1::Command1_Click() {
    emit portOpened(QStringLiteral("COM") + m_Text1->text());
    openPortAndStartBoard(
        m_Text1->text(),
        [this] {
            QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                            QStringLiteral("Schnittstelle nicht verfügbar"), QMessageBox::Ok, this);
            // No icon at all: some styles put one on the dialog's buttons too.
            box.button(QMessageBox::Ok)->setIcon(QIcon());
            // The reason beneath, as plain text (it quotes what was typed), for reading and
            // copying: a program without a console has no other place to show it. In German
            // first; the library's own line, for searching and bug reports, in the details.
            const PortFailure failure = explainPortFailure(m_Text1->text());
            box.setInformativeText(failure.plain);
            if (!failure.technical.isEmpty())
                box.setDetailedText(failure.technical);
            if (auto *reason =
                    box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
                reason->setTextFormat(Qt::PlainText);
            box.setTextInteractionFlags(Qt::TextSelectableByMouse);
            box.exec();
        },
        [this] {
            // A timer that is already on keeps its rhythm: start() would restart it, and the
            // tick that fell due during the sequence would be dropped.
            if (!m_Timer1->isActive())
                m_Timer1->start();
        });
}

void Form1::HScroll1_Change() {
    m_values.pwmvalue = m_HScroll1->value();
    board::PWM(*m_values.pwmvalue);
    m_Label5->setText(numtext(m_HScroll1->value()));
}

void Form1::HScroll2_Change() {
    m_Label6->setText(numtext(m_HScroll2->value()));
}

void Form1::Timer1_Timer() {
    TickOutputs out;
    out.text2 = [this](const QString &t) { showReadout(m_Text2, t); };
    out.text3 = [this](const QString &t) { showReadout(m_Text3, t); };
    out.text5 = [this](const QString &t) { showReadout(m_Text5, t); };
    out.barWidth = [this](double twips) {
        m_Shape2->resize(twipsToPixels(twips), m_Shape2->height());
    };
    const TickReadings readings = measurementTick(
        m_HScroll2->value(), m_Shape1->width() * kTwipsPerPixel, m_values.adc3value, out);
    emit measured(readings, m_values.pwmvalue);
}
