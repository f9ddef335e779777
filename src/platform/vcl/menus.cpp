/*
 * Mirrors a tree of TMenuItem components with Qt actions. Each item owns one QAction, whose text,
 * state and font ApplyState sets from its fields, and an item with children owns a QMenu that
 * Rebuild refills with the children's actions in order. Parent and child links are kept on both
 * sides, and FreeNotification makes a destroyed child leave its parent's list. TPopupMenu holds an
 * ownerless root item whose menu Popup shows directly.
 */
#include "platform/vcl/menus.h"

#include "platform/vcl/peers.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace vcl {

struct TMenuItem::Peer {
    QAction Action;
    std::unique_ptr<QMenu> SubMenu;
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    detail::EnsureQtApplication();
    FPeer = std::make_unique<Peer>();
    // Triggering the action runs the item's OnClick through Guarded.
    QObject::connect(&FPeer->Action, &QAction::triggered, [this] { Guarded([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    if (FParent)
        FParent->Remove(this);
    // Children are unlinked, not deleted, so none keeps a pointer to this item.
    for (TMenuItem* item : FItems)
        item->FParent = nullptr;
    FItems.clear();
}

void* TMenuItem::Action() const {
    return &FPeer->Action;
}

void TMenuItem::SetCaption(const std::string& value) {
    FCaption = value;
    ApplyState();
    if (FParent)
        FParent->Rebuild();
}

void TMenuItem::SetEnabled(bool value) {
    FEnabled = value;
    ApplyState();
}

void TMenuItem::SetVisible(bool value) {
    FVisible = value;
    ApplyState();
}

void TMenuItem::SetChecked(bool value) {
    FChecked = value;
    ApplyState();
}

void TMenuItem::SetDefault(bool value) {
    FDefault = value;
    ApplyState();
}

void TMenuItem::ApplyState() {
    QAction& action = FPeer->Action;
    action.setSeparator(IsLine());
    // A separator with text is drawn as a titled section: the "-" would show beside the line.
    action.setText(IsLine() ? QString() : detail::ToQString(FCaption));
    action.setEnabled(FEnabled);
    action.setVisible(FVisible);
    // The item is checkable only while it is checked.
    action.setCheckable(FChecked);
    action.setChecked(FChecked);
    QFont font = action.font();
    font.setBold(FDefault);
    action.setFont(font);
}

void TMenuItem::Add(TMenuItem* item) {
    if (!item || item == this)
        return;
    // An item has one parent at a time, so adding it here first takes it out of its old menu.
    if (item->FParent)
        item->FParent->Remove(item);
    item->FParent = this;
    FItems.push_back(item);
    // A sub-item removed by its destruction must leave this list.
    FreeNotification(item);
    Rebuild();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    item->FParent = nullptr;
    Rebuild();
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        if (auto* item = dynamic_cast<TMenuItem*>(AComponent);
            item && std::find(FItems.begin(), FItems.end(), item) != FItems.end())
            Remove(item);
}

void TMenuItem::Rebuild() {
    if (FItems.empty()) {
        FPeer->Action.setMenu(nullptr);
        FPeer->SubMenu.reset();
        return;
    }
    if (!FPeer->SubMenu) {
        // Only an item with a parent attaches its menu to its action; the root of a TPopupMenu has
        // no parent, and Popup shows its menu directly.
        FPeer->SubMenu = std::make_unique<QMenu>();
        if (FParent)
            FPeer->Action.setMenu(FPeer->SubMenu.get());
    }
    QMenu* menu = FPeer->SubMenu.get();
    // The menu is refilled from FItems on each rebuild, so it lists the children in the order of
    // that list.
    menu->clear();
    for (TMenuItem* item : FItems)
        menu->addAction(&item->FPeer->Action);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int X, int Y) {
    // OnPopup runs before the emptiness check, so its handler can fill in the items first.
    if (OnPopup)
        OnPopup(this);
    if (FItems->Count() == 0)
        return;
    FItems->Rebuild();
    // exec shows the menu at the screen point X, Y and returns only when the menu closes.
    if (auto* menu = FItems->FPeer->SubMenu.get())
        menu->exec(QPoint(X, Y));
}

} // namespace vcl
