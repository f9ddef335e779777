// The station catalog: a modal dialog opened from the settings window where the user finds
// stations in the community directory by name (and country, tag), or reads them from a playlist
// file, and adds the chosen one to the station list as the add dialog does. It also writes the
// station list out as a playlist file. Searches run off the GUI thread; the dialog stays usable
// and may be closed while one is under way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/directory/directory_client.h"
#include "platform/directory/directory_station.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/file_dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listview.h"
#include "platform/vcl/stdctrls.h"

namespace orvanta::directory {
class TDirectorySearch;
}

class TCatalogForm : public vcl::TForm {
public:
    explicit TCatalogForm(vcl::TComponent* AOwner);
    ~TCatalogForm() override;

    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1; // part of a station's name
    vcl::TLabel* Label2;
    vcl::TEdit* Edit2; // country code
    vcl::TLabel* Label3;
    vcl::TEdit* Edit3;               // tag
    vcl::TBitBtn* BitBtn1;           // "Найти"
    vcl::TProgressBar* ProgressBar1; // sweeps while a search is under way
    vcl::TListView* ListView1;       // what was found or read from a file
    vcl::TLabel* Label4;             // one line: how the last action went
    vcl::TBitBtn* BitBtn2;           // "Добавить"
    vcl::TBitBtn* BitBtn3;           // "Импорт…"
    vcl::TBitBtn* BitBtn4;           // "Экспорт…"
    vcl::TBitBtn* BitBtn5;           // "Закрыть"
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSaveDialog* SaveDialog1;

    // The window's own copy of the start directory, whose setup.ini may name the directory's
    // server (section "catalog", key "a").
    std::string StartDir;
    // Limits of each request to the directory (tests shorten them).
    int SearchConnectTimeoutMs = 5000;
    int SearchTotalTimeoutMs = 10000;

    // The stations in the list, row by row.
    const std::vector<orvanta::directory::TDirectoryStation>& Results() const { return FResults; }
    bool Searching() const;

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void BitBtn1Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);
    void BitBtn3Click(vcl::TObject* Sender);
    void BitBtn4Click(vcl::TObject* Sender);
    void BitBtn5Click(vcl::TObject* Sender);
    void EditKeyDown(vcl::TObject* Sender, unsigned short& Key, vcl::TShiftState Shift);

private:
    void CreateControls();
    void ShowStations(std::vector<orvanta::directory::TDirectoryStation> stations);
    void ShowStatus(const std::string& text, bool error);
    void SearchDone(const orvanta::directory::TDirectoryResult& result);
    void StopBusy();
    orvanta::directory::TDirectoryOptions SearchOptions() const;

    std::vector<orvanta::directory::TDirectoryStation> FResults;
    std::unique_ptr<orvanta::directory::TDirectorySearch> FSearch;
};

extern TCatalogForm* CatalogForm;

// The error line the dialog shows for a failed search.
std::string CatalogErrorText(const orvanta::directory::TDirectoryResult& result);
