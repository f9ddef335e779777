// The catalog's playlist files: "Импорт…" offers a file's stations in the list to add,
// "Экспорт…" writes the station list as an extended .m3u.
#include "settings/catalog_form.h"

#include <filesystem>

#include "platform/directory/directory_search.h"
#include "platform/directory/playlist_file.h"
#include "platform/shell/home_dir.h"
#include "platform/vcl/core/files.h"
#include "settings/main_window_link.h"

using namespace vcl;
namespace directory = orvanta::directory;

namespace {

// Playlists are small; anything larger is not one.
constexpr std::size_t kMaxPlaylistBytes = 16 * 1024 * 1024;

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

void TCatalogForm::BitBtn3Click(TObject* /*Sender*/) {
    if (OpenDialog1->InitialDir().empty())
        // The user's home, not the program's data folder.
        OpenDialog1->SetInitialDir(shell::HomeDir());
    if (!OpenDialog1->Execute())
        return;
    const std::string path = OpenDialog1->FileName();
    // Later dialogs open where this file lies.
    OpenDialog1->SetInitialDir(std::filesystem::path(path).parent_path().string());
    std::string text;
    if (const std::error_code error = ReadWholeFile(path, text, kMaxPlaylistBytes)) {
        ShowStatus("Не удалось прочитать файл " + FileNameOf(path) + ": " + error.message(), true);
        return;
    }
    const directory::TPlaylistImport import =
        directory::ParseStationPlaylist(text, directory::PlaylistFormatOf(path, text));
    if (import.Malformed) {
        ShowStatus("Файл " + FileNameOf(path) + " повреждён и не читается", true);
        return;
    }
    // The file's stations replace what a search showed; a search under way would overwrite them.
    if (Searching()) {
        FSearch->Abandon();
        StopBusy();
    }
    ShowStations(import.Stations);
    std::string status = import.Stations.empty()
                             ? "В файле нет станций"
                             : "Станций в файле: " + std::to_string(import.Stations.size());
    if (import.Hidden > 0)
        status += ", пропущено не http/https: " + std::to_string(import.Hidden);
    ShowStatus(status, false);
}

void TCatalogForm::BitBtn4Click(TObject* /*Sender*/) {
    if (SaveDialog1->InitialDir().empty())
        SaveDialog1->SetInitialDir(shell::HomeDir());
    if (!SaveDialog1->Execute())
        return;
    const std::string path = SaveDialog1->FileName();
    SaveDialog1->SetInitialDir(std::filesystem::path(path).parent_path().string());
    // The list as it is in memory, unsaved additions and deletions included.
    std::vector<directory::TNamedUrl> stations;
    if (TMainWindowLink* player = MainWindowLink()) {
        const TStrings& names = player->StationNames();
        const TStrings& urls = player->StationUrls();
        for (int i = 0; i < names.Count() && i < urls.Count(); ++i)
            if (urls[i].find_first_not_of(" \t") != std::string::npos)
                stations.push_back({names[i], urls[i]});
    }
    // A file the user keeps: replaced whole or not at all.
    if (const std::error_code error = WriteFileAtomically(path, directory::ExtendedM3u(stations))) {
        ShowStatus("Не удалось записать файл " + FileNameOf(path) + ": " + error.message(), true);
        return;
    }
    ShowStatus("Станций записано в " + FileNameOf(path) + ": " + std::to_string(stations.size()),
               false);
}
