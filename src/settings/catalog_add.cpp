// The catalog's "Добавить": the chosen station goes to the end of the station list, as the add
// dialog puts it there; one that is listed already is not added twice.
#include "settings/catalog_form.h"

#include "platform/vcl/core/dialogs.h"
#include "settings/station_lists.h"

using namespace vcl;

void TCatalogForm::BitBtn2Click(TObject* /*Sender*/) {
    const int k = ListView1->ItemIndex();
    if (k < 0 || k >= static_cast<int>(FResults.size())) {
        ShowStatus("Выберите станцию в списке", true);
        return;
    }
    const orvanta::directory::TDirectoryStation& station = FResults[static_cast<std::size_t>(k)];
    if (StationUrlListed(station.Url)) {
        MessageBox(Handle(), "Станция «" + station.Name + "» уже есть в списке", "Информация",
                   MB_OK);
        return;
    }
    if (AppendStationToLists(station.Name, station.Url))
        MessageBox(Handle(), "Добавлено!", "Information", MB_OKCANCEL | MB_ICONINFORMATION);
}
