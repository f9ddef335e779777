// A list of rows in columns under headings (the report view of a list view): the catalog's
// search results show name, country, format and tags side by side this way.
#pragma once

#include "platform/vcl/controls.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

struct TListColumn {
    std::string Caption;
    int Width = 50; // pixels
};

// A row: the first column's text and the texts of the columns after it.
struct TListItem {
    std::string Caption;
    std::vector<std::string> SubItems;
};

// Single selection; the texts are stored bytes, shown readably like a list box's items.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    void AddColumn(const std::string& caption, int width);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const TListColumn& Column(int index) const;

    // Replaces every row; nothing is selected afterwards.
    void SetItems(std::vector<TListItem> items);
    void Clear() { SetItems({}); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside the rows.
    const TListItem& Item(int index) const;

    // -1 when nothing is selected; an index outside the rows selects nothing.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);

    // OnClick runs when the user changes the selection, OnDblClick when a row is double-clicked.

protected:
    void ApplyColor() override;

private:
    friend struct detail::PeerAccess;
    struct Peer;
    void UserSelected(int row);
    void ShowSelection();

    std::vector<TListColumn> FColumns;
    std::vector<TListItem> FItems;
    int FItemIndex = -1;
    std::unique_ptr<Peer> FPeer;
};

} // namespace vcl
