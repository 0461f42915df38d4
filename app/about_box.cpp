/*
 * Builds a fixed-size modal dialog from absolute coordinates, with a picture painted in code
 * instead of loaded from a file. The two address labels turn a left click into a signal, and the
 * dialog's handlers pass the same strings the labels display on to the desktop. The widgets are
 * children of the dialog or of its panel, so Qt deletes them along with it. Showing the dialog
 * centres it again.
 */
#include "about_box.h"

#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace segrademo {

// The macro has to expand to a string literal, because QStringLiteral builds its data at compile
// time.
QString WebAddress() { return QStringLiteral(SEGRA_WEB_ADDRESS); }
QString ContactEmail() { return QStringLiteral(SEGRA_CONTACT_EMAIL); }

QPixmap DrawProgramPicture(int width, int height) {
  QPixmap picture(width, height);
  picture.fill(QColor(0xf4, 0xf1, 0xea));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The axes scale independently, so another aspect ratio stretches the picture: 474 x 139 doubles
  // the widths and leaves the heights alone.
  p.scale(width / 237.0, height / 139.0);  // drawn on a 237 x 139 grid

  // The bench.
  p.fillRect(QRectF(0, 104, 237, 8), QColor(0x6b, 0x4f, 0x35));
  p.fillRect(QRectF(12, 112, 8, 27), QColor(0x55, 0x3f, 0x2a));
  p.fillRect(QRectF(217, 112, 8, 27), QColor(0x55, 0x3f, 0x2a));

  // The stock bar, and the piece already cut off with a mitre at its end.
  const QColor metal(0xa9, 0xb4, 0xc2), edge(0x4a, 0x55, 0x63);
  p.setPen(QPen(edge, 1.2));
  p.setBrush(metal);
  p.drawRect(QRectF(8, 84, 120, 20));
  QPolygonF piece;
  piece << QPointF(138, 84) << QPointF(214, 84) << QPointF(230, 104) << QPointF(138, 104);
  p.setBrush(QColor(0x8f, 0xc9, 0x8a));
  p.drawPolygon(piece);

  // The saw blade with its teeth, cutting through the kerf.
  const QPointF hub(133, 58);
  // The hub's x of 133 is the middle of the gap between the bar, ending at 128, and the piece,
  // starting at 138. Tooth tips reach r + 5 = 41 from the hub, so the lowest is at y = 99, inside
  // the bar but above the bench at 104.
  const double r = 36;
  QPainterPath blade;
  // Each tooth adds a tip and then a root half a step (7.5 degrees) further on, 48 points in all.
  // For i = 0 the tip is (174, 58) and the root about (168.7, 62.7).
  for (int i = 0; i < 24; ++i) {
    const double a0 = i * 2 * std::numbers::pi / 24, a1 = a0 + std::numbers::pi / 24;
    const QPointF outer = hub + QPointF(std::cos(a0) * (r + 5), std::sin(a0) * (r + 5));
    const QPointF inner = hub + QPointF(std::cos(a1) * r, std::sin(a1) * r);
    if (i == 0) blade.moveTo(outer); else blade.lineTo(outer);
    blade.lineTo(inner);
  }
  blade.closeSubpath();
  p.setBrush(QColor(0xd8, 0xdd, 0xe3));
  p.setPen(QPen(edge, 1.2));
  p.drawPath(blade);
  p.setBrush(edge);
  p.drawEllipse(hub, 6, 6);

  // Sparks where the blade meets the bar.
  p.setPen(QPen(QColor(0xe8, 0x8a, 0x1a), 1.5));
  // The lines fan out from one point, with ends running from (112, 92) to (88, 76).
  for (int i = 0; i < 5; ++i) p.drawLine(QPointF(128, 100), QPointF(112 - 6 * i, 92 - 4 * i));
  return picture;
}

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::blue);
  setPalette(pal);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Qt sends the release to the widget that took the press, even when the pointer has since left
  // it. The rectangle test lets the user cancel a click by dragging off the label.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setModal(true);
  setFixedSize(484, 292);  // a dialog border: not resizable

  // Children of the panel are placed relative to its corner, not the dialog's.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setGeometry(8, 8, 468, 236);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setGeometry(8, 8, 237, 139);
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(DrawProgramPicture(237, 139));

  ProductName = new QLabel("Segra example", Panel1);
  ProductName->setObjectName("ProductName");
  QFont serif("Serif");
  serif.setStyleHint(QFont::Serif);
  // A size in pixels keeps the text in proportion to the label's fixed pixel geometry, whatever
  // the screen's font resolution.
  serif.setPixelSize(15);
  serif.setBold(true);
  ProductName->setFont(serif);
  ProductName->setGeometry(256, 16, 204, 24);

  Copyright = new QLabel(Panel1);
  Copyright->setObjectName("Copyright");
  Copyright->setText("Plans how to cut stock bars into pieces with the least waste.\n\n"
                     "Copyright \u00A9 the Segra developers.");
  Copyright->setWordWrap(true);
  Copyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Copyright->setGeometry(256, 48, 204, 96);

  Comments = new TLinkLabel(Panel1);
  Comments->setObjectName("Comments");
  Comments->setText(WebAddress());
  Comments->setGeometry(8, 164, 452, 20);
  connect(Comments, &TLinkLabel::clicked, this, &TAboutBox::CommentsClick);

  Label1 = new TLinkLabel(Panel1);
  Label1->setObjectName("Label1");
  Label1->setText(ContactEmail());
  Label1->setGeometry(8, 196, 452, 20);
  connect(Label1, &TLinkLabel::clicked, this, &TAboutBox::Label1Click);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  OKButton->setGeometry(204, 256, 75, 28);
  // Accepting hides the dialog and ends exec() without deleting it, so one box can be shown
  // repeatedly.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::CommentsClick() { QDesktopServices::openUrl(QUrl(WebAddress())); }

void TAboutBox::Label1Click() {
  // The scheme is what makes the desktop choose a mail program for the address.
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + ContactEmail()));
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Centred on the screen, not on whatever window opened it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The frame geometry includes the title bar and borders, and move() also positions the frame's
    // corner, so the whole window ends up centred in the area left free by task bars.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

}  // namespace segrademo
