/*
 * Builds the update offer dialog: frameless, fixed-size, with each child placed by name from the
 * offer layout's control list. The labels take their texts from the UI text table and the reply,
 * and ApplyTexts can be run again when the language changes. Every way of closing goes through
 * CloseWith, which reports the button id and the skip box once before the dialog closes and
 * deletes itself. The dialog paints its own background and panel from offer_pictures and can be
 * dragged by its top strip.
 */
#include "ui/update/update_offer_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "app/texts/ui_texts.h"
#include "app/update/offer_layout.h"
#include "app/update/offer_texts.h"
#include "ui/update/offer_close_button.h"
#include "ui/update/offer_pictures.h"

namespace {

// Looks a key up in the UI text table and converts it for Qt.
QString Text(const std::string& key) { return QString::fromStdString(UiText(key)); }

// E.g. "lblTitle" → "TfrmUpdateOffer.lblTitle.Caption".
QString FormText(std::string_view control) {
  return Text("TfrmUpdateOffer." + std::string(control) + ".Caption");
}

// A linear search by name; an unknown name falls back to the first control of the list.
const TOfferControl& Control(std::string_view name) {
  for (const TOfferControl& c : OfferControls())
    if (c.name == name) return c;
  return OfferControls().front();
}

// Gives a widget the name, id and rectangle its layout entry holds.
void Place(QWidget* widget, std::string_view name) {
  const TOfferControl& control = Control(name);
  const TPixelRect r = OfferControlRect(control);
  widget->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  // The layout's id is kept as the "dialogId" property, so widgets can be matched to their layout
  // entries.
  widget->setProperty("dialogId", control.id);
  widget->setGeometry(r.x, r.y, r.width, r.height);
}

// A light look local to this dialog, overriding the dark application style sheet for its labels,
// check box and buttons.
const char kStyle[] = R"(
QLabel { color: #000000; background: transparent; }
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #7d8799;
                       background: #ffffff; }
QCheckBox::indicator:checked { background: #45a8ff; border-color: #2f7fcc; }
QPushButton { color: #000000; background: transparent; border: 1px solid #8c96a8;
              border-radius: 3px; padding: 0 8px; }
QPushButton:hover, QPushButton:focus { border-color: #45a8ff; background: rgba(69,168,255,40); }
QPushButton:pressed { background: rgba(69,168,255,90); }
)";

}  // namespace

TfrmUpdateOffer::TfrmUpdateOffer(TUpdateReply reply, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fReply(std::move(reply)),
      fTitle(new QLabel(this)),
      fVersion(new QLabel(this)),
      fChanges(new QLabel(this)),
      fSkip(new QCheckBox(this)),
      fSkipLabel(new QLabel(this)),
      fDownload(new QPushButton(this)),
      fCancel(new QPushButton(this)),
      fClose(new TOfferCloseButton(this)) {
  setObjectName(QStringLiteral("TfrmUpdateOffer"));
  // Closing deletes the dialog, so the presenter tracks it with a QPointer instead of owning it.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kOfferWidth, kOfferHeight);
  QFont font = this->font();
  font.setPointSize(10);
  setFont(font);
  setStyleSheet(QString::fromLatin1(kStyle));
  Place(fClose, "btnClose");
  Place(fTitle, "lblTitle");
  Place(fVersion, "lblVersion");
  Place(fChanges, "lblChanges");
  Place(fSkip, "chkSkip");
  Place(fSkipLabel, "lblSkip");
  Place(fDownload, "btnDownload");
  Place(fCancel, "btnCancel");
  fTitle->setAlignment(Qt::AlignCenter);
  fVersion->setAlignment(Qt::AlignCenter);
  fChanges->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fChanges->setWordWrap(true);
  // The version and change texts come from the reply, so they are shown as plain text and never
  // read as markup.
  fChanges->setTextFormat(Qt::PlainText);
  fVersion->setTextFormat(Qt::PlainText);
  fSkipLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (QPushButton* button : {fDownload, fCancel}) {
    button->setFlat(true);
    // Not auto-default, so neither button turns into the default button when it gets the focus.
    button->setAutoDefault(false);
  }
  connect(fDownload, &QPushButton::clicked, this, [this] { CloseWith(kOfferDownload); });
  connect(fCancel, &QPushButton::clicked, this, [this] { CloseWith(kOfferCancel); });
  // All three buttons end in CloseWith, each with its own id.
  connect(fClose, &QAbstractButton::clicked, this, [this] { CloseWith(kOfferClose); });
  // The tab order runs from the skip box to download and then to cancel.
  setTabOrder(fSkip, fDownload);
  setTabOrder(fDownload, fCancel);
  ApplyTexts();
}

void TfrmUpdateOffer::ApplyTexts() {
  setWindowTitle(Text("TfrmUpdateOffer.Caption"));
  fTitle->setText(FormText("lblTitle"));
  fVersion->setText(QString::fromStdString(OfferVersionLabel(fReply)));
  fChanges->setText(QString::fromStdString(OfferChangeList(fReply)));
  fSkipLabel->setText(FormText("lblSkip"));
  fDownload->setText(FormText("btnDownload"));
  fCancel->setText(FormText("btnCancel"));
}

// fClosed lets only the first call through, so a click followed by a reject cannot emit Closed
// twice.
void TfrmUpdateOffer::CloseWith(int id) {
  if (fClosed) return;
  fClosed = true;
  // The box is read and Closed emitted before done(), which hides the dialog and, because of
  // WA_DeleteOnClose, deletes it.
  const bool skip = fSkip->isChecked();
  emit Closed(id, skip);
  done(id);
}

// Escape and other window closes count as cancel.
void TfrmUpdateOffer::reject() { CloseWith(kOfferCancel); }

// Painted back to front: the tiled background, then the header, the panel pieces with the middle
// row stretched, then the border over everything.
void TfrmUpdateOffer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawTiledPixmap(rect(), offer_pictures::Background());
  p.drawPixmap(kOfferHeader.x, kOfferHeader.y, offer_pictures::Header());
  p.drawPixmap(kOfferPanelTop.x, kOfferPanelTop.y, offer_pictures::PanelTop());
  p.drawPixmap(QRect(kOfferPanelMiddle.x, kOfferPanelMiddle.y, kOfferPanelMiddle.width,
                     kOfferPanelMiddle.height),
               offer_pictures::PanelMiddle());
  p.drawPixmap(kOfferPanelBottom.x, kOfferPanelBottom.y, offer_pictures::PanelBottom());
  // The thin border of the window.
  p.setPen(QColor(0x5a, 0x62, 0x70));
  p.setBrush(Qt::NoBrush);
  // Shrunk by one pixel so the 1 px pen's border falls inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmUpdateOffer::mousePressEvent(QMouseEvent* event) {
  const int y = static_cast<int>(event->position().y());
  // Only left presses inside the drag strip move the window; other presses go to the dialog as
  // usual.
  if (event->button() == Qt::LeftButton && InOfferDragStrip(y)) {
    // The window system's own move is tried first; only when that is unavailable or refused is the
    // manual drag offset kept.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    fDragOffset = event->globalPosition().toPoint() - pos();
    return;
  }
  QDialog::mousePressEvent(event);
}

void TfrmUpdateOffer::mouseMoveEvent(QMouseEvent* event) {
  if (fDragOffset && (event->buttons() & Qt::LeftButton)) {
    // The window follows the cursor while keeping the offset the press recorded.
    move(event->globalPosition().toPoint() - *fDragOffset);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void TfrmUpdateOffer::mouseReleaseEvent(QMouseEvent* event) {
  // Any release ends a manual drag.
  fDragOffset.reset();
  QDialog::mouseReleaseEvent(event);
}
