#pragma once
// The About box: product name, picture, maker's notice and two addresses that
// open in the desktop's browser and mail program.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QString>

class QFrame;
class QPushButton;

namespace segrademo {

// The web and contact addresses the build was configured with.
QString WebAddress();
QString ContactEmail();

// The product picture: a bar on the saw with a cut piece falling off.
QPixmap DrawProgramPicture(int width, int height);

// A label that reports a left click, for the address links.
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Copyright;
  TLinkLabel* Comments;  // the web address
  TLinkLabel* Label1;    // the contact e-mail address
  QPushButton* OKButton;

  // Hand the addresses to the desktop (QDesktopServices), which picks the
  // browser or mail program.
  void CommentsClick();
  void Label1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace segrademo
