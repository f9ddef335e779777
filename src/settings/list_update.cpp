// The settings window's "Обновление": fresh list files from the publisher's site, with the
// transfer's progress on the window's bar. The lists on screen stay as they are; the new files
// are read at the next start.
#include "settings/download_progress.h"
#include "settings/form2.h"
#include "settings/list_download.h"

#include "platform/vcl/core/dialogs.h"

using namespace vcl;

void TForm2::BitBtn3Click(TObject* /*Sender*/) {
    // A failure travels to the application's error box; "Закачено" only after both files.
    DownloadStationLists(*IdHTTP1, *SettingsIni, StartDir);
    MessageBox(Handle(), "Закачено", "Информация", MB_OK);
}

void TForm2::IdHTTP1WorkBegin(TObject* /*ASender*/, TWorkMode /*AWorkMode*/,
                              std::int64_t AWorkCountMax) {
    ShowWorkBegin(*ProgressBar1, AWorkCountMax);
}

void TForm2::IdHTTP1Work(TObject* /*ASender*/, TWorkMode /*AWorkMode*/, std::int64_t AWorkCount) {
    ShowWork(*ProgressBar1, AWorkCount);
}

void TForm2::IdHTTP1WorkEnd(TObject* /*ASender*/, TWorkMode /*AWorkMode*/) {
    ShowWorkEnd(*ProgressBar1);
}
