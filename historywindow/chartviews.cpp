// SPDX-License-Identifier: MIT
#include "chartviews.h"

#include "characteristicwidget.h"
#include "displaysettings.h"
#include "historychartwidget.h"

#include <QCheckBox>

// Puts the chart and a characteristic widget built on it into two tabs, with the large display's
// check box in the corner. The current tab decides what a saved picture shows and how its file's
// name starts. A toggle of the box goes to the views and to the settings.
ChartViews::ChartViews(HistoryChartWidget *chart, QWidget *parent)
    : QTabWidget(parent), m_chart(chart) {
    setObjectName(QStringLiteral("historyViews"));
    setDocumentMode(true);
    m_characteristic = new CharacteristicWidget(chart, this);
    addTab(chart, QStringLiteral("&Verlauf"));
    addTab(m_characteristic, QStringLiteral("&Kennlinie"));
    m_large = new QCheckBox(QStringLiteral("&Große Darstellung"), this);
    m_large->setObjectName(QStringLiteral("largeDisplay"));
    m_large->setToolTip(QStringLiteral("Dickere Linien und größere Schrift, für die hinteren "
                                       "Reihen und den Beamer"));
    setCornerWidget(m_large, Qt::TopRightCorner);
    // The remembered value is applied before toggled is connected, so opening the window writes
    // nothing back.
    setLargeDisplay(DisplaySettings::largeDisplay());
    connect(m_large, &QCheckBox::toggled, this, [this](bool large) {
        setLargeDisplay(large);
        DisplaySettings::setLargeDisplay(large);
    });
}

void ChartViews::setLargeDisplay(bool large) {
    // Without the blocker setChecked would emit toggled, and a call from code would be saved as
    // the user's choice.
    const QSignalBlocker quiet(m_large);
    m_large->setChecked(large);
    m_chart->setLargeDisplay(large);
    m_characteristic->update();
}

ChartPicture ChartViews::picture() const {
    return ChartPicture(*m_chart, currentWidget() == m_characteristic
                                      ? ChartPicture::Content::Characteristic
                                      : ChartPicture::Content::Chart);
}

// Tests the tab as picture() does, so name and content agree.
QString ChartViews::pictureName() const {
    return currentWidget() == m_characteristic ? QStringLiteral("Tiny13_Kennlinie_")
                                               : QStringLiteral("Tiny13_Verlauf_");
}
