// The catalog's search: the query goes to the directory on a worker thread while the bar
// sweeps; the answer fills the list, or one line says what went wrong.
#include "settings/catalog_form.h"

#include <cctype>

#include "platform/directory/directory_json.h"
#include "platform/directory/directory_search.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/core/inifile.h"

using namespace vcl;
using orvanta::directory::TDirectoryError;
using orvanta::directory::TDirectoryResult;

std::string CatalogErrorText(const TDirectoryResult& result) {
    switch (result.Error) {
    case TDirectoryError::None:
    case TDirectoryError::Cancelled:
        return {};
    case TDirectoryError::NoServers:
        return "Нет связи с каталогом станций: его серверы не найдены";
    case TDirectoryError::Connect:
        return "Нет связи с каталогом станций";
    case TDirectoryError::Timeout:
        return "Каталог станций не ответил вовремя";
    case TDirectoryError::HttpStatus:
        return "Каталог станций ответил ошибкой " + std::to_string(result.HttpStatus);
    case TDirectoryError::BadAnswer:
        return "Каталог станций прислал непонятный ответ";
    }
    return {};
}

bool TCatalogForm::Searching() const {
    return FSearch->Busy();
}

orvanta::directory::TDirectoryOptions TCatalogForm::SearchOptions() const {
    // Read at every search, as every setting: a server named by hand takes effect at once.
    const TIniFile settings(JoinPath(StartDir, "setup.ini"));
    // The settings reader gives the value without blanks around it.
    const std::string base = settings.ReadString("catalog", "a", "");
    orvanta::directory::TDirectoryOptions options =
        orvanta::directory::DefaultDirectoryOptions(base);
    options.ConnectTimeoutMs = SearchConnectTimeoutMs;
    options.TotalTimeoutMs = SearchTotalTimeoutMs;
    return options;
}

void TCatalogForm::BitBtn1Click(TObject* /*Sender*/) {
    // Blanks typed around a word would be searched for too.
    orvanta::directory::TDirectoryQuery query;
    query.Name = orvanta::directory::OneLineName(Edit1->Text());
    query.CountryCode = orvanta::directory::OneLineName(Edit2->Text());
    for (char& c : query.CountryCode)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    query.Tag = orvanta::directory::OneLineName(Edit3->Text());
    FSearch->Start(query, SearchOptions(),
                   [this](const TDirectoryResult& result) { SearchDone(result); });
    ProgressBar1->SetStyle(pbstMarquee);
    ShowStatus("Поиск…", false);
}

void TCatalogForm::StopBusy() {
    ProgressBar1->SetStyle(pbstNormal);
    ProgressBar1->SetPosition(0);
}

void TCatalogForm::SearchDone(const TDirectoryResult& result) {
    StopBusy();
    if (result.Error != TDirectoryError::None) {
        // The list keeps what it showed; only the line tells of the failure.
        ShowStatus(CatalogErrorText(result), true);
        return;
    }
    ShowStations(result.Stations);
    ShowStatus(FResults.empty() ? std::string("Ничего не найдено")
                                : "Найдено станций: " + std::to_string(FResults.size()),
               false);
}
