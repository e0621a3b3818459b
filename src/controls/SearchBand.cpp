/*
 * Builds the search band's five widgets with fixed object names and lays them out in order in the
 * given row: label, item list, label, text box, button. Gaps, the text box's stretch and a
 * trailing stretch come from the look.
 */
#include "controls/SearchBand.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSearchBand AddSearchBand(QWidget* parent, QBoxLayout* row, const TSearchBandLook& look) {
    TSearchBand band;
    band.lblQueryItem = new QLabel(QStringLiteral("查询项目"), parent);
    band.lblQueryItem->setObjectName(QStringLiteral("lblQueryItem"));
    band.cbbQuery = new QComboBox(parent);
    // The item list takes no typing; only its entries can be chosen.
    band.cbbQuery->setObjectName(QStringLiteral("cbbQuery"));
    band.cbbQuery->setEditable(false);
    band.cbbQuery->setMinimumWidth(look.ItemWidth);
    band.lblQueryText = new QLabel(look.TextCaption, parent);
    band.lblQueryText->setObjectName(QStringLiteral("lblQueryText"));
    band.edtQuery = new QLineEdit(parent);
    band.edtQuery->setObjectName(QStringLiteral("edtQuery"));
    band.edtQuery->setMinimumWidth(look.TextWidth);
    band.btnQuery = new QPushButton(QStringLiteral("查询"), parent);
    band.btnQuery->setObjectName(QStringLiteral("btnQuery"));
    // Enter in the search box runs the search itself; it must not also press a dialog's default button.
    band.btnQuery->setAutoDefault(false);

    row->addWidget(band.lblQueryItem);
    row->addWidget(band.cbbQuery);
    // A spacing of 0 or less adds no gap at either place.
    if (look.Spacing > 0) row->addSpacing(look.Spacing);
    row->addWidget(band.lblQueryText);
    // With the default stretch of 0 the search box takes no extra share of spare room and stays
    // near its least width.
    row->addWidget(band.edtQuery, look.TextStretch);
    if (look.Spacing > 0) row->addSpacing(look.Spacing);
    row->addWidget(band.btnQuery);
    // The trailing stretch takes the spare room after the button, so the band stays packed toward
    // the start of the row.
    if (look.TrailingStretch) row->addStretch(1);
    return band;
}
