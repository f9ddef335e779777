/*
 * Shows TListView rows in a QTreeWidget set up as a flat, single-selection table with no expand
 * decorations, whole-row selection and no editing. The control keeps its own copies of the columns
 * and items and rebuilds the matching Qt headings and rows from them. ShowSelection pushes
 * FItemIndex to the view with the peer's Updating flag set, so only selections made by the user
 * reach UserSelected and raise Click.
 */
#include "platform/vcl/listview.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/peers.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeWidget>

namespace vcl {

struct TListView::Peer {
    QTreeWidget* View = nullptr;
    // Set while the program changes the view, so only the user's changes count as clicks.
    bool Updating = false;
};

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner), FPeer(std::make_unique<Peer>()) {
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    auto* view = new QTreeWidget;
    FPeer->View = view;
    view->setColumnCount(0);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideRight);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    detail::OnUserSelection(view, FPeer->Updating, [this](int row) { UserSelected(row); });
    AttachPeer(view);
    detail::ForwardEvents(this, view->viewport());
}

TListView::~TListView() = default;

void TListView::ApplyColor() {
    detail::SetBaseColor(FWidget, EffectiveColor());
}

void TListView::AddColumn(const std::string& caption, int width) {
    FColumns.push_back({caption, width});
    QTreeWidget* view = FPeer->View;
    QStringList headings;
    // Every heading is set again because setHeaderLabels takes the whole list, and every width is
    // applied again after the column count changes.
    for (const TListColumn& column : FColumns)
        headings << detail::ToQString(column.Caption);
    view->setColumnCount(static_cast<int>(FColumns.size()));
    view->setHeaderLabels(headings);
    for (int i = 0; i < ColumnCount(); ++i)
        view->setColumnWidth(i, FColumns[static_cast<std::size_t>(i)].Width);
}

const TListColumn& TListView::Column(int index) const {
    if (index < 0 || index >= ColumnCount())
        throw EListError::IndexOutOfBounds(index);
    return FColumns[static_cast<std::size_t>(index)];
}

void TListView::SetItems(std::vector<TListItem> items) {
    FItems = std::move(items);
    // The old index would point into the new rows, so it is reset before the view is refilled.
    FItemIndex = -1;
    QTreeWidget* view = FPeer->View;
    // clear() changes the view's selection; Updating keeps that from being reported to
    // UserSelected as a user click.
    FPeer->Updating = true;
    view->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(FItems.size()));
    for (const TListItem& item : FItems) {
        QStringList texts;
        texts << detail::ToQString(item.Caption);
        for (const std::string& sub : item.SubItems)
            texts << detail::ToQString(sub);
        // The caption fills column 0, and the SubItems fill the columns after it in order.
        auto* row = new QTreeWidgetItem(texts);
        // The whole text on hover, for names and tags wider than their column.
        for (int i = 0; i < texts.size(); ++i)
            row->setToolTip(i, texts[i]);
        rows << row;
    }
    // All rows are added in a single call rather than one insertion per row.
    view->addTopLevelItems(rows);
    FPeer->Updating = false;
    ShowSelection();
}

const TListItem& TListView::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TListView::SetItemIndex(int value) {
    FItemIndex = value >= 0 && value < Count() ? value : -1;
    ShowSelection();
}

void TListView::ShowSelection() {
    QTreeWidget* view = FPeer->View;
    FPeer->Updating = true;
    if (FItemIndex < 0) {
        view->selectionModel()->clear();
    } else {
        QTreeWidgetItem* row = view->topLevelItem(FItemIndex);
        // Under single selection, making the row current also selects it; scrollToItem then brings
        // it into view.
        view->setCurrentItem(row);
        view->scrollToItem(row);
    }
    FPeer->Updating = false;
}

void TListView::UserSelected(int row) {
    // An unchanged index raises no Click; -1 arrives when the user's selection becomes empty.
    if (row == FItemIndex)
        return;
    FItemIndex = row;
    Click();
}

} // namespace vcl
