// Editing the station list from the settings window: the name and URL lists selected together,
// delete from all five lists, add through the add dialog, and save of both list files.
#include "settings/form2.h"

#include "platform/vcl/core/dialogs.h"
#include "platform/vcl/core/files.h"
#include "settings/catalog_form.h"
#include "settings/form3.h"
#include "settings/main_window_link.h"

using namespace vcl;

void TForm2::ListBox1Click(TObject* /*Sender*/) {
    ListBox2->SetItemIndex(ListBox1->ItemIndex());
}

void TForm2::ListBox2Click(TObject* /*Sender*/) {
    ListBox1->SetItemIndex(ListBox2->ItemIndex());
}

void TForm2::BitBtn1Click(TObject* /*Sender*/) {
    // Both files or neither, so names never pair with the URLs of another save.
    SaveToFilePair(ListBox1->Items(), JoinPath(StartDir, "names.txt"), ListBox2->Items(),
                   JoinPath(StartDir, "sait.txt"));
    MessageBox(Handle(), "Сохранено", "Информация", MB_OK);
}

namespace {
// Removes entry `index` (when the list has it: the URL list is shorter when the files were of
// unequal length). A selection on a later entry follows it; one on the entry itself goes, even
// when a neighbour holds the same text.
void DeleteEntry(TListBox& list, int index) {
    if (index >= list.Count())
        return;
    const int selected = list.ItemIndex();
    list.Items().Delete(index);
    list.SetItemIndex(selected == index ? -1 : selected > index ? selected - 1 : selected);
}
} // namespace

void TForm2::BitBtn2Click(TObject* /*Sender*/) {
    const int k = ListBox1->ItemIndex();
    if (k < 0)
        return;
    DeleteEntry(*ListBox1, k);
    DeleteEntry(*ListBox2, k);
    if (TMainWindowLink* player = MainWindowLink())
        player->DeleteStation(k);
}

void TForm2::BitBtn4Click(TObject* /*Sender*/) {
    if (Form3)
        Form3->ShowModal();
}

void TForm2::BitBtn5Click(TObject* /*Sender*/) {
    if (CatalogForm)
        CatalogForm->ShowModal();
}
