/*
 * Tests the about box on a real TAboutBox: its texts and sizes, the links it opens and the picture
 * it draws. The link test puts UrlCatcher in place of the desktop's handlers, clicks the labels
 * and then reads back what the box asked to open. The moc include at the end is needed because
 * UrlCatcher, a Q_OBJECT class, is defined in a source file.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "about_box.h"

namespace segrademo {
namespace {

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Qt finds this slot by the name given to setUrlHandler, so a rename still compiles but leaves
  // the clicks unrecorded.
  void Open(const QUrl& url) { opened << url; }
};

TEST(AboutBoxTest, ShowsTheProductAndTheAddressesAsLinks) {
  TAboutBox about;
  EXPECT_EQ(about.objectName(), "AboutBox");
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.size(), QSize(484, 292));
  EXPECT_EQ(about.ProductName->text(), "Segra example");
  EXPECT_TRUE(about.ProductName->font().bold());
  EXPECT_EQ(about.ProductName->font().pixelSize(), 15);
  EXPECT_EQ(about.ProgramIcon->size(), QSize(237, 139));
  EXPECT_TRUE(about.OKButton->isDefault());
  EXPECT_EQ(about.OKButton->text(), "OK");
  EXPECT_EQ(about.Comments->text(), WebAddress());
  EXPECT_EQ(about.Label1->text(), ContactEmail());
  for (const QLabel* link : {static_cast<QLabel*>(about.Comments),
                             static_cast<QLabel*>(about.Label1)}) {
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
}

TEST(AboutBoxTest, ClickingAnAddressOpensItOnTheDesktop) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QDesktopServices::setUrlHandler("http", &catcher, "Open");
  QDesktopServices::setUrlHandler("mailto", &catcher, "Open");
  TAboutBox about;
  about.show();
  QTest::mouseClick(about.Comments, Qt::LeftButton);
  QTest::mouseClick(about.Label1, Qt::LeftButton);
  QTest::mouseClick(about.ProductName, Qt::LeftButton);  // not a link
  // The handlers hold for the whole process, so they are removed before the ASSERT below, which
  // may leave the test early.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("mailto");
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], QUrl(WebAddress()));
  EXPECT_EQ(catcher.opened[1], QUrl("mailto:" + ContactEmail()));
  EXPECT_TRUE(catcher.opened[0].isValid());
}

TEST(AboutBoxTest, PictureIsDrawnAtAnySize) {
  // The icon's own size, then twice that each way.
  for (const QSize size : {QSize(237, 139), QSize(474, 278)}) {
    const QImage image = DrawProgramPicture(size.width(), size.height()).toImage();
    ASSERT_EQ(image.size(), size);
    // A blank picture would be one colour throughout.
    QSet<QRgb> colours;
    // Every fourth pixel of the small picture gives 60 by 35 samples.
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
  }
}

}  // namespace
}  // namespace segrademo

#include "about_box_test.moc"
