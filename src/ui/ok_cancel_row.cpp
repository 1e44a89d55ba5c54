/*
 * Lays out two buttons; the row has no parent, so the caller must add it to a layout.
 */
#include "ui/ok_cancel_row.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tova::ui {

QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace tova::ui
