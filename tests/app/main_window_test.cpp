/*
 * Drives the demo's main form as a user would, with clicks and menu actions, and reads its lists
 * and fields back as text. A click on Start lasts until the run is over, so results can be read on
 * the next line. FinishProbe steps in between the end of a run and the form's listing, which lets
 * a test look at the form at that moment or replace the plan with one the sample would not give.
 * AnswerNextModal wraps the calls that may open a dialog, as a dialog would otherwise block the
 * test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "about_box.h"
#include "float_text.h"
#include "main_window.h"
#include "modal.h"
#include "engine.h"
#include "run_state.h"

namespace segrademo {
namespace {

using testing::AnswerNextModal;

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// A 7 and a 2 leave 1 of each 10, which gives the total waste of 5 that the tests expect.
const QStringList kSampleLines = {
    "Bar 0:(Length = 10)(7,90,90)(2,90,90)(Waste = 1)",
    "Bar 1:(Length = 10)(7,90,90)(2,90,90)(Waste = 1)",
    "Bar 2:(Length = 10)(7,90,90)(2,90,90)(Waste = 1)",
    "Bar 3:(Length = 10)(7,90,90)(2,90,90)(Waste = 1)",
    "Bar 4:(Length = 10)(7,90,90)(2,90,90)(Waste = 1)",
};

// Sits between the engine and the window's OnFinish handler: notes what the
// window looked like when the run finished, optionally alters the engine's
// plan, then lets the window list it.
struct FinishProbe {
  TForm1* form = nullptr;
  // The form's own handler, kept so that Callback can pass the event on. The initializer must copy
  // it before the constructor body replaces OnFinish.
  segra::TSegraEvent listing;
  std::function<void(segra::TSegra&)> alter;
  int finishes = 0;
  // Starts as true so that a test expecting false fails if Callback never ran.
  bool start_enabled_at_finish = true;
  void* listing_data = nullptr;

  explicit FinishProbe(TForm1& f) : form(&f), listing(f.engine->OnFinish) {
    // The engine now holds a bare pointer to this probe and nothing restores the old handler, so
    // the probe must outlive every run started after this.
    f.engine->OnFinish = {&FinishProbe::Callback, this};
  }

  static void Callback(void* data) {
    auto* probe = static_cast<FinishProbe*>(data);
    ++probe->finishes;
    // Read before Raise, because the form's handler enables the button again.
    probe->start_enabled_at_finish = probe->form->bStart->isEnabled();
    probe->listing_data = probe->listing.data;
    // Must come before Raise, so that the listing reads the altered plan.
    if (probe->alter) probe->alter(*probe->form->engine);
    segra::Raise(probe->listing);
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>();
    // The message belongs to the first show only, so what was seen is kept for the test that
    // checks it.
    first_show = AnswerNextModal([&] { form->show(); });
  }

  void ClickStart() { QTest::mouseClick(form->bStart, Qt::LeftButton); }

  std::unique_ptr<TForm1> form;
  std::optional<testing::ModalSeen> first_show;
};

TEST(FloatTextTest, PrintsGeneralFormatWithTheLocaleSeparator) {
  const QLocale c = QLocale::c();
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  struct Case {
    double value;
    QLocale locale;
    const char* text;
  } cases[] = {
      {90.0, c, "90"},
      {0.0, c, "0"},
      {1.5, c, "1.5"},
      {1.5, german, "1,5"},
      {-2.25, c, "-2.25"},
      {1234567.0, english, "1234567"},  // no digit grouping
      {1234567.5, german, "1234567,5"},
      {0.1 + 0.2, c, "0.3"},            // 15 significant digits hide the binary noise
      {1.0 / 3.0, c, "0.333333333333333"},
      {123456789012345.0, c, "123456789012345"},
  };
  // 0.1 + 0.2 is stored as about 0.30000000000000004, which 15 digits round to 0.3. The last value
  // has exactly 15 digits and so still prints without an exponent.
  for (const Case& k : cases) {
    EXPECT_EQ(FloatText(k.value, k.locale).toStdString(), k.text) << k.value;
  }
}

TEST_F(MainWindowTest, ShowsTheControlsWithTheirTextsAndPlaces) {
  // Only labels and buttons have their text compared; for the edit field and the lists just the
  // name and place count.
  struct Case {
    const char* name;
    QString text;
    QRect geometry;
  } cases[] = {
      {"lWaste", "Total Waste", {20, 128, 73, 16}},
      {"Label6", "Unused pieces (length)", {384, 10, 138, 16}},
      {"Label7", "Used Pieces (length)", {197, 9, 125, 16}},
      {"lCuttingOrder", "Cutting Order (Length, Angle1, Angle2)", {0, 274, 224, 16}},
      {"bStart", "Start", {20, 90, 93, 30}},
      {"eWaste", "", {20, 148, 149, 24}},
      {"lbUsedPieces", "", {197, 30, 149, 227}},
      {"lbUnusedPieces", "", {384, 30, 149, 227}},
      {"lbCuttingOrder", "", {0, 290, 648, 167}},
  };
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(form->windowTitle(), "Segra example");
  EXPECT_EQ(form->centralWidget()->size(), QSize(648, 457));
  for (const Case& k : cases) {
    auto* widget = form->findChild<QWidget*>(k.name);
    ASSERT_NE(widget, nullptr) << k.name;
    EXPECT_EQ(widget->geometry(), k.geometry) << k.name;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), k.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), k.text);
    }
  }

  const QList<QAction*> menus = form->MainMenu1->actions();
  // The menus are checked as first and last, so others may stand between them.
  ASSERT_GE(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "File");
  EXPECT_EQ(form->File1->actions().value(0)->text(), "Exit");
  EXPECT_EQ(menus.last()->text(), "Help");
  EXPECT_EQ(form->Help1->actions().value(0)->text(), "About ...");
}

TEST_F(MainWindowTest, KeepsTheCuttingOrderAlongTheBottomWhenResized) {
  form->resize(800, 600);
  QApplication::processEvents();
  const QWidget* client = form->centralWidget();
  // At the size checked above the list starts at 290, which is 457 - 167. The height of 167 stays,
  // while the top and width follow the client area.
  EXPECT_EQ(form->lbCuttingOrder->geometry(),
            QRect(0, client->height() - 167, client->width(), 167));
}

TEST_F(MainWindowTest, ShowsTheRegistrationMessageOnceOnFirstShow) {
  ASSERT_TRUE(first_show.has_value());
  EXPECT_EQ(first_show->class_name, "QMessageBox");
  EXPECT_TRUE(first_show->was_modal);
  EXPECT_EQ(first_show->text,
            "This example works even if you have not registered the segracom.dll COM object. "
            "Please register the dll with regsvr32.exe application. Otherwise all other "
            "examples will not work!");
  EXPECT_EQ(form->lbCuttingOrder->count(), 0);  // before any run

  form->hide();
  EXPECT_FALSE(AnswerNextModal([&] { form->show(); }, nullptr, 200).has_value());
}

TEST_F(MainWindowTest, StartListsTheSamplePlan) {
  ClickStart();
  EXPECT_EQ(Items(form->lbUsedPieces),
            QStringList({"2", "2", "2", "2", "2", "7", "7", "7", "7", "7"}));
  EXPECT_TRUE(Items(form->lbUnusedPieces).isEmpty());
  EXPECT_EQ(Items(form->lbCuttingOrder), kSampleLines);
  EXPECT_EQ(form->eWaste->text().toStdString(), "5");
}

TEST_F(MainWindowTest, StartIsDisabledWhileTheRunLastsAndEnabledByTheListing) {
  // The probe has to be in place before the click, since the run ends within it.
  FinishProbe probe(*form);
  ClickStart();
  EXPECT_EQ(probe.finishes, 1);
  EXPECT_FALSE(probe.start_enabled_at_finish);
  EXPECT_EQ(probe.listing_data, form.get());  // the window is the events' data
  EXPECT_TRUE(form->bStart->isEnabled());
}

TEST_F(MainWindowTest, SecondRunListsTheSameLinesAfresh) {
  ClickStart();
  const QStringList first = Items(form->lbCuttingOrder);
  const QStringList used = Items(form->lbUsedPieces);
  // Lists that were not cleared would now hold twenty pieces and ten bars.
  ClickStart();
  EXPECT_EQ(Items(form->lbCuttingOrder), first);
  EXPECT_EQ(Items(form->lbUsedPieces), used);
  EXPECT_EQ(form->eWaste->text().toStdString(), "5");
}

TEST_F(MainWindowTest, ListsEveryPieceAsUnusedWhenThePlanIsEmpty) {
  FinishProbe probe(*form);
  // Resetting the solution leaves no bars, so all ten pieces count as unused and the waste is 0.
  probe.alter = [](segra::TSegra& engine) { segra::EngineOf(engine).State().solution.Reset(); };
  ClickStart();
  EXPECT_TRUE(Items(form->lbUsedPieces).isEmpty());
  EXPECT_EQ(Items(form->lbUnusedPieces),
            QStringList({"2", "2", "2", "2", "2", "7", "7", "7", "7", "7"}));
  EXPECT_TRUE(Items(form->lbCuttingOrder).isEmpty());
  EXPECT_EQ(form->eWaste->text().toStdString(), "0");
}

// The cut angles of a line are the piece's angles turned as each placement
// says: mirrored, then reversed, then swapped.
TEST_F(MainWindowTest, ListsTheAnglesEachPlacementIsCutWith) {
  FinishProbe probe(*form);
  probe.alter = [](segra::TSegra& engine) {
    // Inside OnFinish the setters are refused: the records are written directly.
    engine.parts[0].angle1 = 22.5;
    engine.parts[0].angle2 = 67.5;
    engine.stock[3].length = 12;
    segra::EngineOf(engine).State().solution.Reset();
    auto bar = std::make_unique<segra::BarUtilization>();
    bar->stock_index = 3;
    bar->stock_length = 12;
    // The columns are mirrored, reversed, swapped. From (22.5, 67.5), mirrored takes each angle
    // from 180 and gives (157.5, 112.5); reversed does that and also exchanges them, giving
    // (112.5, 157.5); swapped only exchanges them, giving (67.5, 22.5). With all three set the
    // changes cancel out and (22.5, 67.5) returns.
    const uint8_t flags[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const auto& f : flags) {
      segra::PartPlacement placement;
      placement.mirrored = f[0];
      placement.reversed = f[1];
      placement.swapped = f[2];
      placement.part = 0;
      bar->placements.push_back(placement);
    }
    bar->count = static_cast<int32_t>(bar->placements.size());
    bar->parts_length = 10;
    // 12 - 10 would be 2, so the 1.5 expected below shows that the stored waste is listed and not
    // worked out again.
    bar->waste = 1.5;
    segra::EngineOf(engine).State().solution.AddBar(std::move(bar));
  };
  ClickStart();
  // The bar is numbered by its place in the plan, 0, and not by its stock index, 3.
  EXPECT_EQ(Items(form->lbCuttingOrder),
            QStringList({"Bar 0:(Length = 12)(2,157.5,112.5)(2,112.5,157.5)(2,67.5,22.5)"
                         "(2,22.5,67.5)(2,22.5,67.5)(Waste = 1.5)"}));
  EXPECT_EQ(form->eWaste->text().toStdString(), "1.5");
  // Part 0 is placed five times but listed once: the list goes by part, not by placement.
  EXPECT_EQ(Items(form->lbUsedPieces), QStringList({"2"}));
}

// The diagram reads the plan back against SampleProblem: it must describe
// exactly what Start hands the engine.
TEST_F(MainWindowTest, SampleProblemDescribesWhatStartLoads) {
  ClickStart();
  segra::TSegra loaded;
  // A second engine, loaded from SampleProblem, is the yardstick. Records are compared index by
  // index, so their order counts too.
  segra::io::LoadProblem(loaded, SampleProblem());
  const segra::TSegra& started = *form->engine;
  ASSERT_EQ(loaded.parts.count, started.parts.count);
  for (int i = 0; i < started.parts.count; ++i) {
    EXPECT_EQ(loaded.parts[i].length, started.parts[i].length) << i;
    EXPECT_EQ(loaded.parts[i].id, started.parts[i].id) << i;
    EXPECT_EQ(loaded.parts[i].angle1, started.parts[i].angle1) << i;
    EXPECT_EQ(loaded.parts[i].angle2, started.parts[i].angle2) << i;
  }
  ASSERT_EQ(loaded.stock.count, started.stock.count);
  for (int i = 0; i < started.stock.count; ++i) {
    EXPECT_EQ(loaded.stock[i].length, started.stock[i].length) << i;
    EXPECT_EQ(loaded.stock[i].id, started.stock[i].id) << i;
  }
  EXPECT_EQ(loaded.saw_width, started.saw_width);
  EXPECT_EQ(loaded.profile_height, started.profile_height);
  EXPECT_EQ(loaded.seed, started.seed);
  EXPECT_EQ(loaded.effort_level, started.effort_level);
}

TEST_F(MainWindowTest, AboutShowsTheAboutBoxModally) {
  TAboutBox about;
  form->SetAboutBox(&about);
  int result = -1;
  // The trigger returns only once the dialog is closed, so the click on OK has to come from the
  // callback, while it is open.
  const auto seen = AnswerNextModal([&] { form->Abut1->trigger(); },
                                    [&](QWidget*) {
                                      QTest::mouseClick(about.OKButton, Qt::LeftButton);
                                    });
  result = about.result();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->class_name, "segrademo::TAboutBox");
  EXPECT_EQ(seen->title, "About");
  // A dialog's result is Rejected until it is accepted, so this shows that OK closed it.
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FALSE(about.isVisible());
}

TEST_F(MainWindowTest, ExitEndsTheApplicationAndClosingFreesTheEngine) {
  // Quitting has no effect before the event loop runs, so the trigger is queued and fires inside
  // exec().
  QTimer::singleShot(0, form.get(), [&] { form->Exit1->trigger(); });
  bool timed_out = false;
  // Turns a hang into a failure: after 5 seconds the loop ends with code 1 instead of 0.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timed_out = true;
    QApplication::exit(1);
  });
  guard.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(timed_out);
  EXPECT_FALSE(form->isVisible());
  // Closing clears the engine pointer, though the form object itself lives on until the fixture
  // goes.
  EXPECT_EQ(form->engine, nullptr);
}

}  // namespace
}  // namespace segrademo
