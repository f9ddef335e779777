// The three station lists of the main window: the visible names, and the hidden names and URLs
// the player takes the stream address from. They hold the same stations in the same order.
#include "app/form1.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"

using namespace vcl;

std::string TForm1::NamesPath() const {
    return JoinPath(StartDir, "names.txt");
}
std::string TForm1::UrlsPath() const {
    return JoinPath(StartDir, "sait.txt");
}

void TForm1::LoadStations() {
    ListBox2->Items().LoadFromFile(NamesPath());
    ListBox3->Items().LoadFromFile(UrlsPath());
    ListBox1->Items().Assign(ListBox2->Items());
}

namespace {
// The stations of a list file whose partner is missing are kept before the pair is made anew:
// under the first of "names.txt.bak", "names.txt.bak.2", ... that is free or already holds
// them, so an older copy is never overwritten. An unreadable file stops the start-up's list
// step rather than be replaced.
void KeepCopy(const std::string& path) {
    std::string bytes;
    if (auto err = ReadWholeFile(path, bytes))
        throw EFOpenError::ForFile(path, err.value());
    if (bytes.empty())
        return;
    constexpr int kMaxCopies = 1000;
    for (int n = 1;; ++n) {
        // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + s.
        std::string copy = path + ".bak";
        if (n > 1) {
            copy += '.';
            copy += std::to_string(n);
        }
        std::string existing;
        if (!ReadWholeFile(copy, existing) && existing == bytes)
            return;
        const std::error_code err = CreateNewFile(copy, bytes);
        if (!err)
            return;
        if (err != std::errc::file_exists || n == kMaxCopies)
            throw EFCreateError::ForFile(copy, err.value());
    }
}
} // namespace

void TForm1::CreateEmptyStationFiles() {
    for (const std::string& path : {NamesPath(), UrlsPath()})
        if (FileExists(path))
            KeepCopy(path);
    const TStrings empty;
    SaveToFilePair(empty, NamesPath(), empty, UrlsPath());
}

void TForm1::SelectStation(int index) {
    ListBox1->SetItemIndex(index);
    ListBox2->SetItemIndex(index);
    ListBox3->SetItemIndex(index);
}

void TForm1::ListBox1Click(TObject* /*Sender*/) {
    ListBox2->SetItemIndex(ListBox1->ItemIndex());
    ListBox3->SetItemIndex(ListBox1->ItemIndex());
}

void TForm1::ListBox1DblClick(TObject* /*Sender*/) {
    BitBtn1->Click();
}

void TForm1::AppendStation(const std::string& name, const std::string& url) {
    ListBox2->Items().Add(name);
    ListBox3->Items().Add(url);
    ListBox1->Items().Add(name);
}

namespace {
// Removes entry `index` keeping the selection on the same entry; a selected entry that goes
// away leaves nothing selected.
void DeleteKeepingSelection(TListBox& list, int index) {
    if (index < 0 || index >= list.Items().Count())
        return;
    const int selected = list.ItemIndex();
    list.Items().Delete(index);
    if (selected == index)
        list.SetItemIndex(-1);
    else if (selected > index)
        list.SetItemIndex(selected - 1);
    else
        list.SetItemIndex(selected);
}
} // namespace

void TForm1::DeleteStation(int index) {
    DeleteKeepingSelection(*ListBox1, index);
    DeleteKeepingSelection(*ListBox2, index);
    DeleteKeepingSelection(*ListBox3, index);
}
