#include "detail/CAdvancedCharInfoDlg.h"

#include "detail/PictureDownload.h"
#include "platform/DialogTexts.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/ShownText.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int kWidth = 533;  // dialog units
constexpr int kHeight = 475;
// Opened this far to the right of the owner's top left corner.
constexpr int kOffsetPixels = 300;

constexpr int kPictureId = 1095;
constexpr int kStatusId = 1097;
constexpr int kProgressId = 1098;
constexpr int kFirstLineId = 1099;
constexpr int kTalentId = 1100;
constexpr int kRaidBoxId = 1101;
constexpr int kRaidRowId = 1102;
constexpr int kKeystoneId = 1103;
constexpr int kOkId = 1;

// The most pixels a side of a picture may declare. A character's picture is a few hundred a
// side; a decoder may build the whole picture before scaling it down, and a few kilobytes can
// declare thousands.
constexpr int kLongestPictureSide = 4096;

enum class Kind { Button, Label, Picture, Progress, Combo };

struct TemplateControl {
    int id;
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool hidden;
};

const std::array<TemplateControl, 11> kControls{{
    {kOkId, Kind::Button, DialogTexts::kOk, 381, 452, 145, 16, false},
    {2, Kind::Button, DialogTexts::kCancel, 321, 453, 50, 14, true},
    {kPictureId, Kind::Picture, "", 272, 6, 254, 189, false},
    {1096, Kind::Button, "test", 249, 455, 51, 13, true},
    {kStatusId, Kind::Label, "Static", 7, 6, 258, 8, false},
    {kProgressId, Kind::Progress, "", 65, 211, 403, 36, false},
    {kFirstLineId, Kind::Label, "- - - - - - - - - - -", 7, 21, 235, 11, false},
    {kTalentId, Kind::Label, " ", 272, 201, 123, 27, false},
    {kRaidBoxId, Kind::Combo, "", 272, 271, 254, 30, true},
    {kRaidRowId, Kind::Label, " ", 272, 277, 254, 9, true},
    {kKeystoneId, Kind::Label, " ", 272, 260, 254, 9, false},
}};

// The report's font: 12 pixels high, the template's fixed-width face.
QFont ReportFont() {
    QFont font;
    font.setFamilies(TemplateFontFamilies());
    font.setPixelSize(12);
    return font;
}

// Control 1095: the picture stretched over the whole control, or nothing.
class PictureBox : public QWidget {
public:
    explicit PictureBox(const QImage& picture, QWidget* parent)
        : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) {
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(rect(), picture_);
    }

private:
    const QImage& picture_;
};

QLabel* NewLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The texts come from the game's answers: never let markup in them draw.
    label->setTextFormat(Qt::PlainText);
    // Static texts start at their top line, whatever follows them.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(ShownText(text));
    return label;
}

// The picture is stretched over its box, so no more of it is decoded than the box can show;
// a picture that declares no size, or sides beyond kLongestPictureSide, is not decoded at all.
QImage DecodePicture(const QByteArray& bytes, const QSize& box) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isEmpty() || declared.width() > kLongestPictureSide ||
        declared.height() > kLongestPictureSide) {
        return {};
    }
    if (declared.width() > box.width() || declared.height() > box.height()) {
        reader.setScaledSize(declared.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

}  // namespace

CAdvancedCharInfoDlg::CAdvancedCharInfoDlg(const CharacterRow& row, const Services& services,
                                           QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      services_(services) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(ReportFont());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setFixedSize(DialogUnitsToPixels(0, 0, kWidth, kHeight).size());
    CreateControls();

    CopyFromRow(row, detail_);
    const QPoint origin = owner != nullptr ? owner->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    move(origin + QPoint(kOffsetPixels, 0));
    setWindowTitle(ShownText(DetailReport::WindowTitle(row)));
    download_ =
        std::make_unique<DetailDownload>(services_.http, services_.settings, services_.host, *this);
}

CAdvancedCharInfoDlg::~CAdvancedCharInfoDlg() {
    download_.reset();
    pictureCancel_ = 1;
    if (pictureThread_.joinable()) {
        pictureThread_.join();
    }
}

void CAdvancedCharInfoDlg::CreateControls() {
    for (const TemplateControl& spec : kControls) {
        const QString text = QString::fromUtf8(spec.text);
        QWidget* widget = nullptr;
        switch (spec.kind) {
            case Kind::Button: {
                auto* button = new QPushButton(text, this);
                button->setAutoDefault(false);
                button->setDefault(spec.id == kOkId);
                if (spec.id == kOkId || spec.id == 2) {
                    connect(button, &QPushButton::clicked, this, &QDialog::close);
                }
                widget = button;
                break;
            }
            case Kind::Label:
                widget = NewLabel(text, this);
                break;
            case Kind::Picture:
                widget = new PictureBox(picture_, this);
                break;
            case Kind::Progress: {
                auto* progress = new QProgressBar(this);
                progress->setRange(0, 0);  // runs without an end while downloading
                progress->setTextVisible(false);
                widget = progress;
                break;
            }
            case Kind::Combo: {
                auto* combo = new QComboBox(this);
                connect(combo, &QComboBox::activated, this,
                        [this](int index) { ShowRaidProgress(index + 1); });
                widget = combo;
                break;
            }
        }
        widget->setObjectName(ControlName(spec.id));
        QRect place = DialogUnitsToPixels(spec.x, spec.y, spec.width, spec.height);
        if (spec.kind == Kind::Combo) {
            // The template's height is the dropped-down list's; closed, a combo box is one line.
            place.setHeight(widget->sizeHint().height());
        }
        widget->setGeometry(place);
        widget->setVisible(!spec.hidden);
    }
    geometry_.firstLine = Control(kFirstLineId)->geometry();
    geometry_.firstTalent = Control(kTalentId)->geometry();
    geometry_.raidRow = Control(kRaidRowId)->geometry();

    // The raid rows begin a line below the template's row and scroll above the OK button: a
    // raid of many bosses would otherwise draw over it.
    raidArea_ = new QScrollArea(this);
    raidArea_->setFrameShape(QFrame::NoFrame);
    raidArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    raidArea_->setWidgetResizable(true);
    const int top = geometry_.raidRow.bottom() + 2;
    raidArea_->setGeometry(geometry_.raidRow.x(), top, geometry_.raidRow.width(),
                           Control(kOkId)->geometry().top() - DialogUnitsToPixelsY(2) - top);
    raidArea_->hide();
}

QWidget* CAdvancedCharInfoDlg::Control(int id) const {
    return findChild<QWidget*>(ControlName(id), Qt::FindDirectChildrenOnly);
}

void CAdvancedCharInfoDlg::StartDownload() {
    download_->Start(detail_);
}

void CAdvancedCharInfoDlg::ShowDownloadStatus(const QString& text) {
    qobject_cast<QLabel*>(Control(kStatusId))->setText(text);
}

void CAdvancedCharInfoDlg::ShowTransferFailure(const QString& text) {
    if (!closing_) {
        ShowMessageBox(this, text);
    }
}

void CAdvancedCharInfoDlg::DownloadEnded(bool succeeded, const CharacterDetail& detail) {
    Control(kProgressId)->hide();
    if (closing_) {
        emit Closed(this);
        return;
    }
    if (succeeded) {
        detail_ = detail;
        BuildReport();
    }
}

void CAdvancedCharInfoDlg::BuildReport() {
    const DetailReport::Report report = DetailReport::BuildReport(detail_, geometry_);
    qobject_cast<QLabel*>(Control(kFirstLineId))->setText(ShownText(report.firstLine));
    for (const DetailReport::ReportLabel& line : report.labels) {
        QLabel* label = NewLabel(line.text, this);
        label->setAlignment((line.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        label->setGeometry(line.rect);
        label->show();
        reportControls_.push_back(label);
    }
    for (const DetailReport::TalentButton& spec : report.buttons) {
        auto* button = new QPushButton(ShownText(spec.caption), this);
        button->setObjectName(ControlName(spec.id));
        button->setAutoDefault(false);
        button->setGeometry(spec.rect);
        // On the press, as the platform's window did it.
        connect(button, &QPushButton::pressed, this, [this, entry = spec.entry] {
            OpenAddress(
                DetailReport::TalentCalculatorAddress(detail_.talents[static_cast<size_t>(entry)]));
        });
        button->show();
        reportControls_.push_back(button);
    }
    qobject_cast<QLabel*>(Control(kKeystoneId))->setText(ShownText(report.keystoneLine));
    auto* raids = qobject_cast<QComboBox*>(Control(kRaidBoxId));
    for (const QString& name : report.raidNames) {
        raids->addItem(ShownText(name));
    }
    raids->show();
    if (report.selectedRaid >= 0) {
        raids->setCurrentIndex(report.selectedRaid);
        ShowRaidProgress(report.selectedRaid + 1);
    }
    StartPicture();
}

void CAdvancedCharInfoDlg::ShowRaidProgress(int raid) {
    // The rows' places are the window's; the area's widget takes them from the area's corner.
    const QPoint corner = raidArea_->geometry().topLeft();
    auto* rows = new QWidget;
    QRect bounds;
    for (const DetailReport::RaidLabel& row :
         DetailReport::RaidRows(detail_, raid, geometry_.raidRow)) {
        QLabel* label = NewLabel(row.text, rows);
        label->setAlignment((row.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        label->setGeometry(row.rect.translated(-corner));
        bounds |= label->geometry();
    }
    // As wide as the area shows, beside its scroll bar when it has one; as high as the rows.
    rows->setMinimumHeight(bounds.bottom() + 1);
    // The old rows go with the widget the area held.
    raidArea_->setWidget(rows);
    raidArea_->setVisible(!bounds.isEmpty());
}

void CAdvancedCharInfoDlg::StartPicture() {
    const QString address = DetailReport::PictureAddress(detail_.thumbnail, detail_.locale);
    const QSize box = Control(kPictureId)->size();
    // Off the user interface thread: a slow picture server must not freeze any window.
    pictureThread_ = std::thread([this, address, box] {
        const QByteArray bytes =
            PictureDownload::Download(services_.pictures, address, &pictureCancel_);
        QImage decoded = DecodePicture(bytes, box);
        QMetaObject::invokeMethod(
            this,
            [this, decoded = std::move(decoded)] {
                picture_ = decoded;
                Control(kPictureId)->update();
                emit PictureSettled();
            },
            Qt::QueuedConnection);
    });
}

void CAdvancedCharInfoDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    closing_ = true;
    hide();
    if (!download_->Running()) {
        emit Closed(this);
    }
    // Otherwise the download's end lets go of the window.
}

void CAdvancedCharInfoDlg::reject() {
    close();
}
