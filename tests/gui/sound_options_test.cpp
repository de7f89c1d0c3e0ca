// The Sound options dialog: its pages and controls, what it shows of the
// settings, what OK stores and what Cancel leaves.
#include "gui/sound/sound_options.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/app_state.h"
#include "platform/qt/modality.h"
#include "qt_test_app.h"

namespace qv {
namespace {

// Every sound switch on except the ones listed.
AppSettings Switches(int pieceSounds) {
  AppSettings settings;
  settings.pieceSounds = pieceSounds;
  for (int AppSettings::*field :
       {&AppSettings::nlaVoice, &AppSettings::ivaVoice, &AppSettings::illegalMoveVoice,
        &AppSettings::speechRecognition, &AppSettings::windowClose, &AppSettings::buddy,
        &AppSettings::chatTell, &AppSettings::challenge, &AppSettings::timeWarning,
        &AppSettings::miniGames})
    settings.*field = 1;
  return settings;
}

struct Control {
  int page;
  int id;
  int AppSettings::*setting;
};
constexpr Control kBoxes[] = {
    {1, 7131, &AppSettings::ivaVoice},         {1, 7132, &AppSettings::nlaVoice},
    {1, 7133, &AppSettings::illegalMoveVoice}, {1, 7134, &AppSettings::speechRecognition},
    {2, 7135, &AppSettings::windowClose},      {2, 7136, &AppSettings::buddy},
    {2, 7137, &AppSettings::chatTell},         {2, 7138, &AppSettings::challenge},
    {2, 7139, &AppSettings::timeWarning},      {2, 7134, &AppSettings::miniGames},
};

TEST(SoundOptionsTest, ThreeTabsOfTheSoundSwitches) {
  AppSettings settings = Switches(1);
  settings.buddy = 0;
  SoundOptionsDialog dialog(nullptr, &settings);
  EXPECT_EQ(dialog.windowTitle(), "Quorvane Sounds");
  QTabWidget* tabs = dialog.Tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Piece Movement");
  EXPECT_EQ(tabs->tabText(1), "Voice");
  EXPECT_EQ(tabs->tabText(2), "Effects");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(dialog.Page(0)->objectName(), "7141");
  EXPECT_EQ(dialog.Page(1)->objectName(), "7142");
  EXPECT_EQ(dialog.Page(2)->objectName(), "7140");
  EXPECT_EQ(dialog.Control(0, 7110)->text(), "Spoken Move Announcements");
  EXPECT_TRUE(dialog.Control(0, 7110)->isChecked());
  EXPECT_FALSE(dialog.Control(0, 7111)->isChecked());
  for (const Control& box : kBoxes) {
    ASSERT_NE(dialog.Control(box.page, box.id), nullptr) << box.id;
    EXPECT_EQ(dialog.Control(box.page, box.id)->isChecked(), settings.*box.setting != 0) << box.id;
  }
  EXPECT_EQ(dialog.Control(2, 7134)->text(), "Mini games");
  EXPECT_TRUE(dialog.Control(1, 7134)->isHidden());  // speech recognition
  EXPECT_EQ(dialog.findChild<QPushButton*>("1")->text(), "&OK");
  EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), "&Cancel");
}

TEST(SoundOptionsTest, OkStoresEveryControlAndCancelNothing) {
  for (int choice : {7110, 7111, 7114}) {
    AppSettings settings = Switches(1);
    SoundOptionsDialog dialog(nullptr, &settings);
    dialog.Control(0, choice)->click();
    for (const Control& box : kBoxes)
      if (box.id != 7134 || box.page == 2) dialog.Control(box.page, box.id)->click();
    dialog.accept();
    EXPECT_EQ(settings.pieceSounds, choice == 7110 ? 1 : choice == 7111 ? 2 : 0);
    for (const Control& box : kBoxes) {
      // The hidden speech recognition box keeps its setting.
      const int expected = box.page == 1 && box.id == 7134 ? 1 : 0;
      EXPECT_EQ(settings.*box.setting, expected) << box.id;
    }
  }
  // An unknown piece-sound value shows no choice and OK keeps it.
  AppSettings odd = Switches(3);
  {
    SoundOptionsDialog dialog(nullptr, &odd);
    for (int id : {7110, 7111, 7114})
      EXPECT_FALSE(dialog.Control(0, id)->isChecked());
    dialog.accept();
  }
  EXPECT_EQ(odd.pieceSounds, 3);
  // Cancel after changes leaves the settings as they were.
  AppSettings settings = Switches(2);
  const AppSettings before = settings;
  SoundOptionsDialog dialog(nullptr, &settings);
  dialog.Control(0, 7114)->click();
  dialog.Control(2, 7139)->click();
  dialog.findChild<QPushButton*>("2")->click();
  EXPECT_EQ(settings.pieceSounds, before.pieceSounds);
  EXPECT_EQ(settings.timeWarning, before.timeWarning);
}

TEST(SoundOptionsTest, TheCommandRunsItModallyOnTheProgramsSettings) {
  ASSERT_EQ(CreateAppState(""), 1);
  TheAppSettings()->pieceSounds = 0;
  int depth = -1;
  QTimer::singleShot(0, [&depth] {
    auto* dialog = qobject_cast<SoundOptionsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    depth = ModalDepth();
    dialog->Control(0, 7111)->click();
    dialog->findChild<QPushButton*>("1")->click();
  });
  EXPECT_EQ(ShowSoundOptions(nullptr), 0);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(TheAppSettings()->pieceSounds, 2);
  FreeAppState();
  EXPECT_EQ(ShowSoundOptions(nullptr), 0);  // no settings: no dialog
  ResetModalState();
}

}  // namespace
}  // namespace qv
