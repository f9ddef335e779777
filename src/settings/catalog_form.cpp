// The catalog dialog's controls, placed as designed, and the wiring of their events.
#include "settings/catalog_form.h"

#include "platform/directory/directory_json.h"
#include "platform/directory/directory_search.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/form_builder.h"
#include "platform/vcl/thread_queue.h"
#include "settings/settings_look.h"

using namespace vcl;

TCatalogForm* CatalogForm = nullptr;

namespace {

// The label starts at size 0 and AutoSize fits it to the caption. The caption is set last, so it
// is measured in the bold font. Transparency lets the background picture show through.
TLabel* MakeLabel(TForm* form, const char* name, const char* caption, int left, int top) {
    auto* label = Make<TLabel>(form, name, left, top, 0, 0);
    label->SetTransparent(true);
    BoldArial(*label, 13);
    label->Font().SetColor(clWindowText);
    label->SetCaption(caption);
    return label;
}

TEdit* MakeEdit(TForm* form, const char* name, int left, int top, int width) {
    auto* edit = Make<TEdit>(form, name, left, top, width, 24);
    BoldArial(*edit, 13);
    edit->Font().SetColor(clWindowText);
    return edit;
}

} // namespace

TCatalogForm::TCatalogForm(TComponent* AOwner)
    : TForm(AOwner), FSearch(std::make_unique<orvanta::directory::TDirectorySearch>(
                         [](std::function<void()> call) { QueueOnMainThread(std::move(call)); })) {
    SetName("CatalogForm");
    SetCaption("Каталог станций");
    SettingsDialogLook(*this);
    SetClientSize(560, 344);
    CreateControls();

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// The search stops before the controls its result would reach go away.
TCatalogForm::~TCatalogForm() = default;

void TCatalogForm::CreateControls() {
    // The picture fills the whole 560×344 client area and keeps its proportions.
    Image1 = Make<TImage>(this, "Image1", 0, 0, 560, 344);
    Image1->SetAlign(alClient);
    Image1->SetProportional(true);
    LoadAssetPicture(*Image1, "catalog.jpg");

    Label1 = MakeLabel(this, "Label1", "Название", 18, 12);
    Edit1 = MakeEdit(this, "Edit1", 18, 30, 220);
    Label2 = MakeLabel(this, "Label2", "Страна", 246, 12);
    Edit2 = MakeEdit(this, "Edit2", 246, 30, 60);
    // Country codes are two letters, so the field takes at most two characters.
    Edit2->SetMaxLength(2);
    Label3 = MakeLabel(this, "Label3", "Жанр (тег)", 314, 12);
    Edit3 = MakeEdit(this, "Edit3", 314, 30, 130);
    BitBtn1 = Make<TBitBtn>(this, "BitBtn1", 452, 29, 90, 25);
    SettingsButtonLook(*BitBtn1, "Найти");

    ProgressBar1 = Make<TProgressBar>(this, "ProgressBar1", 18, 62, 524, 11);

    ListView1 = Make<TListView>(this, "ListView1", 18, 78, 524, 200);
    SettingsListLook(*ListView1);
    ListView1->AddColumn("Название", 200);
    ListView1->AddColumn("Страна", 60);
    ListView1->AddColumn("Формат", 110);
    ListView1->AddColumn("Теги", 140);

    // The status line has a fixed width of 524, so a long or empty message does not resize it;
    // left with AutoSize on, an empty caption would shrink it to zero width.
    Label4 = MakeLabel(this, "Label4", "", 18, 284);
    Label4->SetAutoSize(false);
    Label4->SetBounds(18, 284, 524, 16);

    BitBtn2 = Make<TBitBtn>(this, "BitBtn2", 18, 306, 75, 25);
    SettingsButtonLook(*BitBtn2, "Добавить");
    BitBtn3 = Make<TBitBtn>(this, "BitBtn3", 102, 306, 75, 25);
    SettingsButtonLook(*BitBtn3, "Импорт…");
    BitBtn4 = Make<TBitBtn>(this, "BitBtn4", 186, 306, 75, 25);
    SettingsButtonLook(*BitBtn4, "Экспорт…");
    BitBtn5 = Make<TBitBtn>(this, "BitBtn5", 467, 306, 75, 25);
    SettingsButtonLook(*BitBtn5, "Закрыть");

    OpenDialog1 = new TOpenDialog(this); // owned by the window, as every component
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetTitle("Импорт станций");
    // Each filter is a description and its patterns, separated by "|"; extensions are listed in
    // both cases so they match either way.
    OpenDialog1->SetFilter(
        "Плейлисты (m3u, pls, xspf)|*.m3u;*.m3u8;*.pls;*.xspf;*.M3U;*.M3U8;*.PLS;*.XSPF|"
        "Все файлы|*");
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetTitle("Экспорт станций");
    SaveDialog1->SetFilter("Плейлист M3U|*.m3u;*.m3u8");
    SaveDialog1->SetDefaultExt("m3u");
    SaveDialog1->SetFileName("Orvanta.m3u");

    Edit1->SetTabOrder(0);
    Edit2->SetTabOrder(1);
    Edit3->SetTabOrder(2);
    BitBtn1->SetTabOrder(3);
    ListView1->SetTabOrder(4);
    BitBtn2->SetTabOrder(5);
    BitBtn3->SetTabOrder(6);
    BitBtn4->SetTabOrder(7);
    BitBtn5->SetTabOrder(8);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    BitBtn5->OnClick = [this](TObject* s) { BitBtn5Click(s); };
    // A double click on a row does the same as Добавить, which adds the selected station.
    ListView1->OnDblClick = [this](TObject* s) { BitBtn2Click(s); };
    // The three search fields share one handler, so Enter in any of them starts a search.
    for (TEdit* edit : {Edit1, Edit2, Edit3})
        edit->OnKeyDown = [this](TObject* s, unsigned short& key, TShiftState shift) {
            EditKeyDown(s, key, shift);
        };
}

void TCatalogForm::FormCreate(TObject* /*Sender*/) {
    // Keeps the working directory as it was when the form was created.
    StartDir = GetCurrentDir();
}

void TCatalogForm::FormShow(TObject* /*Sender*/) {
    // Typing can begin at the name field at once.
    Edit1->SetFocus();
}

void TCatalogForm::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    // A search still under way is dropped; its answer, should it come, changes nothing.
    if (Searching()) {
        // The search is dropped, the busy state ends, and the status line is cleared.
        FSearch->Abandon();
        StopBusy();
        ShowStatus("", false);
    }
}

void TCatalogForm::BitBtn5Click(TObject* /*Sender*/) {
    Close();
}

void TCatalogForm::EditKeyDown(TObject* /*Sender*/, unsigned short& Key, TShiftState /*Shift*/) {
    if (Key == VK_RETURN) {
        // Setting Key to 0 marks the Enter key as handled before the search button is clicked.
        Key = 0;
        BitBtn1->Click();
    }
}

void TCatalogForm::ShowStatus(const std::string& text, bool error) {
    // Errors show in red, other messages in the normal text colour.
    Label4->Font().SetColor(error ? clRed : clWindowText);
    Label4->SetCaption(text);
}

void TCatalogForm::ShowStations(std::vector<orvanta::directory::TDirectoryStation> stations) {
    // FResults keeps the stations in row order; BitBtn2Click looks up the selected row by its
    // index in it.
    FResults = std::move(stations);
    std::vector<TListItem> rows;
    rows.reserve(FResults.size());
    for (const auto& station : FResults) {
        std::string format = station.Codec;
        // Example: codec "MP3" with bitrate 128 gives "MP3 128 кбит/с", an empty codec gives "128
        // кбит/с", and bitrate 0 leaves the codec alone.
        if (station.Bitrate > 0) {
            // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "lit" + s.
            if (!format.empty())
                format += ' ';
            format += std::to_string(station.Bitrate);
            format += " кбит/с";
        }
        std::string tags;
        // Splits at commas and joins the pieces with ", ", skipping pieces that come out empty.
        // For "rock,jazz": pos 0 gives end 4 ("rock"); pos 5 gives end 9 ("jazz"); pos 10 ends the
        // loop.
        for (std::size_t pos = 0; pos <= station.Tags.size();) {
            std::size_t end = station.Tags.find(',', pos);
            if (end == std::string::npos)
                end = station.Tags.size();
            const std::string tag = orvanta::directory::OneLineName(
                std::string_view(station.Tags).substr(pos, end - pos));
            if (!tag.empty()) {
                if (!tags.empty())
                    tags += ", ";
                tags += tag;
            }
            pos = end + 1;
        }
        rows.push_back(
            {station.Name,
             {station.CountryCode.empty() ? station.Country : station.CountryCode, format, tags}});
    }
    ListView1->SetItems(std::move(rows));
    // The first row is selected so Добавить works without a click.
    if (!FResults.empty())
        ListView1->SetItemIndex(0);
}
