/*
 * Builds the settings dialog from a table of controls, fills it from the settings record and
 * copies its state back on OK or Apply. The lists form a chain: RegionChanged refills the locales
 * and calls LocaleChanged, which refills the realms from lists_. SearchRealm starts a realm
 * download on a settings copy of its own, and the download reports back through the Show methods
 * and DownloadEnded. Controls are found by an object name made from their id, so CreateControls
 * must run before any other method touches them.
 */
#include "config/CConfigDlg.h"

#include "config/GameFolders.h"
#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"
#include "platform/FlatButton.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSysInfo>

#include <algorithm>
#include <array>

namespace {

constexpr int kWidth = 371;  // dialog units
constexpr int kHeight = 149;
constexpr int kListItemHeight = 20;  // pixels
const QColor kBackground(45, 45, 45);

// Each id becomes an object name that Control looks up, so ids must differ from one another and
// from those the class declares for the folder buttons.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kApply = 3;
constexpr int kOnlyMaxLevelBox = 1003;
constexpr int kApiKeyEdit = 1004;
constexpr int kCheckKeystoneBox = 1016;
constexpr int kLoadList2Box = 1017;
constexpr int kRegionList = 1102;
constexpr int kLocaleList = 1103;
constexpr int kRealmList = 1104;
constexpr int kSearchRealmButton = 1105;
constexpr int kRealmStatusLabel = 1106;
constexpr int kSingleRealmBox = 1107;
constexpr int kPlatformLabel = 1108;
// Controls with this id get no object name and cannot be looked up later; it suits fixed captions
// and the frame.
constexpr int kNoId = 0;
// A position in RegionNames(), so it depends on the order of that list.
constexpr int kKoreaRegion = 2;  // selected while the record names no region

// Usable while the search is limited to a single realm; SearchRealm also turns them off when its
// download starts.
constexpr std::array<int, 4> kSingleRealmControls{kRegionList, kLocaleList, kRealmList,
                                                  kSearchRealmButton};
// Cancel and the folder buttons are left out, so EnableControls(false) still lets the user close
// the dialog or open a folder.
constexpr std::array<int, 7> kBusyControls{
    kApiKeyEdit, kOnlyMaxLevelBox, kCheckKeystoneBox, kLoadList2Box, kSingleRealmBox, kOk, kApply,
};

const char* const kCaption = "프로그램 설정";
const char* const kPlatformFormat = "Windows : %d bit , Process : %d bit";

enum class Kind { Label, RightLabel, Edit, Check, Button, Group, List };

// The text is UTF-8. Edit, Group and List controls are created without it, so their entries leave
// it empty.
struct TemplateControl {
    int id;
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool hidden;
};

// In template order, which is also the order they stack in: the group box lies under the
// controls it frames.
const std::array<TemplateControl, 23> kControls{{
    {kNoId, Kind::Label, "API KEY :", 7, 10, 34, 8, false},
    {kApiKeyEdit, Kind::Edit, "", 41, 7, 123, 14, false},
    {kOnlyMaxLevelBox, Kind::Check, "110 레벨만 표시", 7, 30, 65, 10, false},
    {kCheckKeystoneBox, Kind::Check, "쐐기 클리어 조회", 7, 49, 69, 10, false},
    {kLoadList2Box, Kind::Check, "프로그램 시작시 주시대상 불러오기", 7, 67, 122, 10, false},
    {CConfigDlg::kInstallFolderButton, Kind::Button, "WoW 설치 폴더 열기", 7, 84, 158, 18, false},
    {CConfigDlg::kLogFolderButton, Kind::Button, "로그 폴더 열기", 7, 104, 77, 18, false},
    {CConfigDlg::kAddonFolderButton, Kind::Button, "애드온 폴더 열기", 88, 104, 77, 18, false},
    {CConfigDlg::kProgramFolderButton, Kind::Button, "프로그램 폴더 열기", 7, 124, 158, 18, false},
    {kNoId, Kind::Group, "", 177, 3, 187, 107, false},
    {kPlatformLabel, Kind::Label, "Windows : , Process : ", 204, 7, 160, 8, true},
    {kSingleRealmBox, Kind::Check, "특정서버만 검색", 185, 15, 114, 10, false},
    {kRealmStatusLabel, Kind::Label, "-----", 184, 34, 172, 8, false},
    {kNoId, Kind::RightLabel, "Region:", 169, 54, 40, 8, false},
    {kRegionList, Kind::List, "", 215, 50, 68, 30, false},
    {kSearchRealmButton, Kind::Button, "◀ Search Realm", 288, 50, 61, 14, false},
    {kNoId, Kind::RightLabel, "Locale:", 169, 70, 40, 8, false},
    {kLocaleList, Kind::List, "", 215, 68, 68, 30, false},
    {kNoId, Kind::RightLabel, "Realm:", 169, 88, 40, 8, false},
    {kRealmList, Kind::List, "", 215, 86, 141, 30, false},
    {kOk, Kind::Button, DialogTexts::kOk, 175, 124, 58, 18, false},
    {kCancel, Kind::Button, DialogTexts::kCancel, 240, 124, 58, 18, false},
    {kApply, Kind::Button, "적용", 305, 124, 58, 18, false},
}};

// The second family serves where the first is not installed.
QFont TemplateFont() {
    QFont font;
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("NanumGothic")});
    font.setPointSize(9);
    return font;
}

// Every item of the drop-down lists is one fixed height, however the font measures.
class FixedHeightItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight};
    }
};

// The system's width is that of the processor it runs on, not of this build.
QString PlatformText() {
    // Names such as "x86_64" and "arm64" give 64, while "i386" gives 32. The process width comes
    // from the pointer size, so a build with 4-byte pointers on an x86_64 processor shows 64 bit
    // for Windows and 32 bit for the process.
    const int systemBits =
        QSysInfo::currentCpuArchitecture().contains(QLatin1StringView("64")) ? 64 : 32;
    return QString::asprintf(kPlatformFormat, systemBits, QT_POINTER_SIZE * 8);
}

bool IsSwallowedKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// Adds an item without the selection following it: a list with nothing selected keeps
// nothing selected.
void AddItemKeepingSelection(QComboBox* list, const QString& text) {
    // Adding to an empty QComboBox moves its index from -1 to 0; setting the saved index puts -1
    // back.
    const int selected = list->currentIndex();
    list->addItem(text);
    list->setCurrentIndex(selected);
}

// Selects the item SelectString finds for the text. A negative answer leaves the current selection
// alone, so callers get a fallback by selecting something beforehand.
void Select(QComboBox* list, const QString& text) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->itemText(i);
    }
    const int index = SelectString(items, text);
    if (index >= 0) {
        list->setCurrentIndex(index);
    }
}

}  // namespace

CConfigDlg::CConfigDlg(SettingsStore& settings, std::function<bool()> quickSearch, HttpClient& http,
                       QWidget* owner)
    : QDialog(owner), settings_(settings), quickSearch_(std::move(quickSearch)) {
    setWindowTitle(QString::fromUtf8(kCaption));
    setFont(TemplateFont());
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setFixedSize(DialogUnitsToPixels(0, 0, kWidth, kHeight).size());
    // The controls must exist before the lists are filled below.
    CreateControls();

    const QStringList regions = RegionNames();
    Combo(kRegionList)->addItems(regions);
    const QString region = settings_.Snapshot().region;
    // With no stored region, the entry at kKoreaRegion is selected, so the locale list has a
    // region to be filled from.
    Select(Combo(kRegionList), region.isEmpty() ? regions[kKoreaRegion] : region);
    RegionChanged();
    qobject_cast<QLabel*>(Control(kPlatformLabel))->setText(PlatformText());

    // Made last, because it is given this dialog as its view and the controls it reports into have
    // to exist by then.
    download_ = std::make_unique<RealmDownload>(http, downloadSettings_, lists_, *this);
}

// The download goes first, while the lists, settings and child widgets it was given or reports
// into still exist.
CConfigDlg::~CConfigDlg() {
    download_.reset();
}

// Walks the table once, creating, naming and placing each widget, then connects the signals.
// Children created later lie above earlier ones, so the table's order matters where controls
// overlap.
void CConfigDlg::CreateControls() {
    for (const TemplateControl& spec : kControls) {
        const QString text = QString::fromUtf8(spec.text);
        QWidget* widget = nullptr;
        switch (spec.kind) {
            case Kind::Label:
            case Kind::RightLabel: {
                auto* label = new QLabel(this);
                // Status texts are set on one of these labels later; as plain text, any markup in
                // them is shown literally.
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(
                    (spec.kind == Kind::RightLabel ? Qt::AlignRight : Qt::AlignLeft) |
                    Qt::AlignTop);
                label->setText(text);
                widget = label;
                break;
            }
            case Kind::Edit:
                widget = new QLineEdit(this);
                break;
            case Kind::Check:
                widget = new QCheckBox(text, this);
                break;
            case Kind::Button: {
                auto* button = new FlatButton(text, this);
                // Enter must never press a button of this dialog.
                button->setAutoDefault(false);
                button->setDefault(false);
                widget = button;
                break;
            }
            case Kind::Group:
                widget = new QGroupBox(this);
                break;
            case Kind::List: {
                auto* list = new QComboBox(this);
                // The delegate is a child of its list and is deleted with it.
                list->setItemDelegate(new FixedHeightItems(list));
                widget = list;
                break;
            }
        }
        if (spec.id != kNoId) {
            widget->setObjectName(ControlName(spec.id));
        }
        QRect place = DialogUnitsToPixels(spec.x, spec.y, spec.width, spec.height);
        if (spec.kind == Kind::List) {
            // The template's height is the dropped-down list's; closed, a list is one line.
            place.setHeight(widget->sizeHint().height());
        }
        if (spec.kind == Kind::Check) {
            // This toolkit's box and the fallback font take more room than the template gave;
            // the free space to the right takes the rest of the caption.
            place.setWidth(std::max(place.width(), widget->sizeHint().width()));
        }
        widget->setGeometry(place);
        widget->setVisible(!spec.hidden);
    }

    // The signals activated and clicked fire on user action, not on setCurrentIndex or setChecked.
    // Code that changes a list itself therefore has to call RegionChanged or LocaleChanged
    // afterwards, as the constructor and Show do.
    connect(Combo(kRegionList), &QComboBox::activated, this, [this] { RegionChanged(); });
    connect(Combo(kLocaleList), &QComboBox::activated, this, [this] { LocaleChanged(); });
    connect(Box(kSingleRealmBox), &QCheckBox::clicked, this, [this] { SingleRealmClicked(); });
    const auto button = [this](int id) { return qobject_cast<QPushButton*>(Control(id)); };
    connect(button(kSearchRealmButton), &QPushButton::clicked, this, [this] { SearchRealm(); });
    // OK stores the controls and closes the dialog, while Apply below stores them and leaves it
    // open.
    connect(button(kOk), &QPushButton::clicked, this, [this] {
        CopyControls();
        accept();
    });
    connect(button(kCancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(kApply), &QPushButton::clicked, this, [this] { CopyControls(); });
    const std::array<std::pair<int, GameFolders::Shortcut>, 4> folders{{
        {kInstallFolderButton, GameFolders::Shortcut::Install},
        {kLogFolderButton, GameFolders::Shortcut::Logs},
        {kAddonFolderButton, GameFolders::Shortcut::AddOns},
        {kProgramFolderButton, GameFolders::Shortcut::Program},
    }};
    for (const auto& [id, shortcut] : folders) {
        connect(button(id), &QPushButton::clicked, this, [this, shortcut] {
            // Looked up on every click: the game may have been installed meanwhile.
            const QString folder = GameFolders::Folder(shortcut);
            if (folder.isEmpty()) {
                ShowMessageBox(this, QString::fromUtf8(GameFolders::kInstallFolderNotFound));
            } else {
                OpenFolder(folder);
            }
        });
    }
}

// Finds a control by the name CreateControls gave it, so the id must be one from kControls other
// than kNoId. The typed helpers below cast the result, and the id must fit their type too.
QWidget* CConfigDlg::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

// Used for both storing and searching, so the two take the same key from the same typed text.
QString CConfigDlg::TypedKey() const {
    return ApiKeyFromText(qobject_cast<QLineEdit*>(Control(kApiKeyEdit))->text());
}

QComboBox* CConfigDlg::Combo(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

QCheckBox* CConfigDlg::Box(int id) const {
    return qobject_cast<QCheckBox*>(Control(id));
}

// Refills the dialog from the record each time it is shown, dropping edits that were not stored.
// The order is region, locale, realm, because each change clears the lists after it: a realm
// selected before LocaleChanged would be lost.
void CConfigDlg::Show() {
    const Settings record = settings_.Snapshot();
    qobject_cast<QLineEdit*>(Control(kApiKeyEdit))->setText(record.apiKey);
    Box(kOnlyMaxLevelBox)->setChecked(record.onlyMaxLevel != 0);
    Box(kCheckKeystoneBox)->setChecked(record.checkKeystone != 0);
    Box(kLoadList2Box)->setChecked(record.loadList2 != 0);
    Box(kSingleRealmBox)->setChecked(record.only1Realm != 0);

    Select(Combo(kRegionList), record.region);
    RegionChanged();
    Select(Combo(kLocaleList), record.locale);
    LocaleChanged();

    // The stored realm stays choosable even where no downloaded list holds it.
    AddItemKeepingSelection(Combo(kRealmList), record.realm);
    Select(Combo(kRealmList), record.realm);
    show();
}

void CConfigDlg::EnableSingleRealmControls(bool enable) {
    for (int id : kSingleRealmControls) {
        Control(id)->setEnabled(enable);
    }
}

void CConfigDlg::EnableControls(bool enable) {
    for (int id : kBusyControls) {
        Control(id)->setEnabled(enable);
    }
}

void CConfigDlg::RegionChanged() {
    const QStringList locales = RegionLocales(Combo(kRegionList)->currentIndex());
    QComboBox* list = Combo(kLocaleList);
    list->clear();
    list->addItems(locales);
    // LocaleSelection picks the index from the region's locales and the stored locale, so
    // switching regions starts from the record and not from the locale last shown.
    list->setCurrentIndex(LocaleSelection(locales, settings_.Snapshot().locale));
    LocaleChanged();
}

void CConfigDlg::LocaleChanged() {
    // The realm names are looked up by the locale's text, so the locale list must already be
    // filled and selected.
    const QStringList names = lists_.RealmNames(Combo(kLocaleList)->currentText());
    QComboBox* list = Combo(kRealmList);
    list->clear();
    list->addItems(names);
    // The first realm is selected, or none at all when no names are held for this locale.
    list->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

// Unlike the other settings, this one goes into the record on the click itself, without waiting
// for OK or Apply, and Cancel does not take it back.
void CConfigDlg::SingleRealmClicked() {
    const bool checked = Box(kSingleRealmBox)->isChecked();
    settings_.Update([checked](Settings& record) { record.only1Realm = checked ? 1 : 0; });
    EnableSingleRealmControls(checked);
}

// Gathers every control into a plain struct first, so the function passed to Update works on ready
// values and touches no widget. The quick search state is not a control of this dialog: it comes
// from the callback given to the constructor, which must be callable.
void CConfigDlg::CopyControls() {
    ConfigControls controls;
    controls.apiKey = TypedKey();
    controls.onlyMaxLevel = Box(kOnlyMaxLevelBox)->isChecked();
    controls.checkKeystone = Box(kCheckKeystoneBox)->isChecked();
    controls.loadList2 = Box(kLoadList2Box)->isChecked();
    controls.only1Realm = Box(kSingleRealmBox)->isChecked();
    controls.quickSearch = quickSearch_();
    controls.region = Combo(kRegionList)->currentText();
    controls.locale = Combo(kLocaleList)->currentText();
    controls.realm = Combo(kRealmList)->currentText();
    controls.realmIndex = Combo(kRealmList)->currentIndex();
    // The entry is looked up by the same locale text that is stored, so both describe one locale.
    const RealmLists::Entry entry = lists_.EntryOf(controls.locale);
    settings_.Update(
        [&controls, &entry](Settings& record) { CopyControlsToRecord(controls, entry, record); });
}

void CConfigDlg::SearchRealm() {
    // The busy state may give the button back while a download still runs; that one goes on
    // and its lists stay as they are.
    if (download_->Running()) {
        return;
    }
    // The download gets the current record with the typed key in place of the stored one. A new
    // key can thus be tried in a search before OK or Apply stores it.
    downloadSettings_.Update([this](Settings& asked) {
        asked = settings_.Snapshot();
        asked.apiKey = TypedKey();
    });
    // When Start declines, the realm list and the controls stay as they were.
    if (!download_->Start(Combo(kLocaleList)->currentText(),
                          RegionLocales(Combo(kRegionList)->currentIndex()))) {
        return;
    }
    // From here until DownloadEnded the region, locale and realm cannot be changed through these
    // controls, unless the single realm box or the end of a busy state enables them again.
    EnableSingleRealmControls(false);
    Combo(kRealmList)->clear();
}

void CConfigDlg::ShowRealmStatus(const QString& text) {
    qobject_cast<QLabel*>(Control(kRealmStatusLabel))->setText(text);
}

void CConfigDlg::ShowTransferFailure(const QString& text) {
    ShowMessageBox(this, text);
}

void CConfigDlg::DownloadEnded(bool succeeded) {
    // A success refills the realm list that SearchRealm emptied, using the locale selected now.
    // After a failure nothing is refilled here.
    if (succeeded) {
        LocaleChanged();
    }
    // The box is read now and not remembered from the start: if it is unticked, the controls stay
    // disabled.
    if (Box(kSingleRealmBox)->isChecked()) {
        EnableSingleRealmControls(true);
    }
}

// QDialog would close on Escape and press a default button on Enter. Accepting the event drops the
// key here, so it does not travel on to a parent widget either; other keys keep their usual
// handling.
void CConfigDlg::keyPressEvent(QKeyEvent* event) {
    if (IsSwallowedKey(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
