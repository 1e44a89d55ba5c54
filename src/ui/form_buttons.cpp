/*
 * Builds three push buttons whose clicks become requests to one row list, and hands them back as a
 * small struct of pointers that the caller lays out and shows or hides.
 */
#include "ui/form_buttons.h"

#include <QBoxLayout>
#include <QPushButton>

#include "ui/row_list.h"

namespace tova::ui {

FormButtons makeFormButtons(QWidget* owner, RowList* rows) {
    FormButtons buttons;
    // The names bind to the struct's members in their declared order, so the assignments below
    // fill `buttons` itself.
    auto& [insert, change, del] = buttons;
    insert = new QPushButton(QStringLiteral("&Insert"), owner);
    insert->setToolTip(QStringLiteral("Insert a Record"));
    change = new QPushButton(QStringLiteral("&Change"), owner);
    change->setToolTip(QStringLiteral("Change the Record"));
    del = new QPushButton(QStringLiteral("&Delete"), owner);
    del->setToolTip(QStringLiteral("Delete the Record"));
    for (auto* b : {insert, change, del}) b->setAutoDefault(false);
    rows->setButtons(insert, change, del);
    // With `rows` as context object, Qt drops the connection when the list is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(insert, &QPushButton::clicked, rows, [rows] { rows->act(Request::Insert); });
    QObject::connect(change, &QPushButton::clicked, rows, [rows] { rows->act(Request::Change); });
    QObject::connect(del, &QPushButton::clicked, rows, [rows] { rows->act(Request::Delete); });
    return buttons;
}

void FormButtons::show(bool editing, bool canInsert, bool canChange, bool canDelete) const {
    insert->setVisible(editing && canInsert);
    change->setVisible(editing && canChange);
    del->setVisible(editing && canDelete);
}

void FormButtons::addTo(QBoxLayout* row) const {
    for (auto* b : {insert, change, del}) row->addWidget(b);
}

}  // namespace tova::ui
