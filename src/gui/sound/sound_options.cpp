/*
 * Builds the tabbed sound dialog from constant tables and copies the choices back into the
 * settings record. The constructor loads the controls from the settings and accept() writes them
 * back, so Cancel leaves the record untouched. Controls are found again by page and object name,
 * made from the ids in the tables, so a new switch needs just a table row.
 */
#include "gui/sound/sound_options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/text_table.h"
#include "gui/dialogs/window_utils.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

struct Switch {
  int page;
  // Becomes the object name of the check box. It is unique within a page but not across pages:
  // 7134 appears on pages 1 and 2, so a lookup needs both page and id.
  int id;
  const char* text;
  // A pointer to the int member, which lets one loop load and another save every switch.
  int AppSettings::*setting;
  // A hidden box is still created, loaded and saved, so its setting survives OK; a value other
  // than 0 comes back as 1.
  bool hidden;
};

// The check boxes of pages 1 and 2 and the switch each one sets.
constexpr Switch kSwitches[] = {
    {1, 7131, "Automatically Play Auto-Annotation", &AppSettings::ivaVoice, false},
    {1, 7132, "Automatically Play Natural Language Advice", &AppSettings::nlaVoice, false},
    {1, 7133, "Illegal Move Commentary", &AppSettings::illegalMoveVoice, false},
    {1, 7134, "Speech Recognition", &AppSettings::speechRecognition, true},
    {2, 7135, "Window Close", &AppSettings::windowClose, false},
    {2, 7136, "Buddy Login (Online/LAN)", &AppSettings::buddy, false},
    {2, 7137, "Tell Chat (Online/LAN)", &AppSettings::chatTell, false},
    {2, 7138, "Game Challenge (Online/LAN)", &AppSettings::challenge, false},
    {2, 7139, "Time warning", &AppSettings::timeWarning, false},
    {2, 7134, "Mini games", &AppSettings::miniGames, false},
};

// One radio button of page 0; value is what pieceSounds holds while it is chosen.
struct PieceSoundChoice {
  int id;
  const char* text;
  int value;
};
constexpr PieceSoundChoice kPieceSounds[] = {
    {7110, "Spoken Move Announcements", 1},
    {7111, "Thematic Sound Sets", 2},
    {7114, "No Sounds", 0},
};

// Both arrays are indexed by page: the object name of each page, and the LoadText number of its
// tab title.
constexpr int kPageIds[3] = {7141, 7142, 7140};
constexpr int kTabTexts[3] = {1058, 1060, 1061};

}  // namespace

// The settings are borrowed and must outlive the dialog. With null settings the controls are still
// built, all of them unchecked.
SoundOptionsDialog::SoundOptionsDialog(QWidget* owner, AppSettings* settings)
    : QDialog(owner), settings_(settings) {
  setObjectName("7139");
  setWindowTitle("Quorvane Sounds");
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("7100");
  layout->addWidget(tabs_);
  for (int page = 0; page < 3; ++page) {
    pages_[page] = new QWidget(tabs_);
    pages_[page]->setObjectName(QString::number(kPageIds[page]));
    auto* pageLayout = new QVBoxLayout(pages_[page]);
    if (page == 0) {
      for (const PieceSoundChoice& choice : kPieceSounds) {
        // Radio buttons with the same parent exclude each other in Qt, so sharing the page widget
        // is what makes these one group.
        auto* radio = new QRadioButton(choice.text, pages_[page]);
        radio->setObjectName(QString::number(choice.id));
        // Any other value leaves every choice clear.
        radio->setChecked(settings_ != nullptr && settings_->pieceSounds == choice.value);
        pageLayout->addWidget(radio);
      }
    } else {
      for (const Switch& item : kSwitches) {
        if (item.page != page) continue;
        auto* box = new QCheckBox(item.text, pages_[page]);
        box->setObjectName(QString::number(item.id));
        box->setChecked(settings_ != nullptr && settings_->*item.setting != 0);
        if (item.hidden) box->hide();
        pageLayout->addWidget(box);
      }
    }
    pageLayout->addStretch(1);
    tabs_->addTab(pages_[page], QString::fromStdString(LoadText(kTabTexts[page])));
  }
  tabs_->setCurrentIndex(0);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("1");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("2");
  // accept is virtual, so this connection reaches the override below, which saves the settings.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Sized before centring, so that the position is worked out from the final size.
  adjustSize();
  if (owner != nullptr) CenterWindow(this, owner);
}

QWidget* SoundOptionsDialog::Page(int page) const {
  return page >= 0 && page < 3 ? pages_[page] : nullptr;
}

// Answers null for a page out of range or an id not on that page. The search stays with the page's
// direct children.
QAbstractButton* SoundOptionsDialog::Control(int page, int id) const {
  QWidget* widget = Page(page);
  return widget == nullptr
             ? nullptr
             : widget->findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Without settings there is nothing to save, so OK closes the dialog as a rejection.
void SoundOptionsDialog::accept() {
  if (settings_ == nullptr) {
    reject();
    return;
  }
  // No choice checked keeps the value the settings had.
  for (const PieceSoundChoice& choice : kPieceSounds) {
    if (QAbstractButton* radio = Control(0, choice.id); radio != nullptr && radio->isChecked()) {
      settings_->pieceSounds = choice.value;
      break;
    }
  }
  for (const Switch& item : kSwitches) {
    if (QAbstractButton* box = Control(item.page, item.id))
      settings_->*item.setting = box->isChecked() ? 1 : 0;
  }
  QDialog::accept();
}

// The answer is 0 for OK, for Cancel and for missing settings, so it does not tell whether
// anything changed.
int ShowSoundOptions(QWidget* owner) {
  AppSettings* settings = TheAppSettings();
  if (settings == nullptr) return 0;
  SoundOptionsDialog dialog(owner, settings);
  RunModalDialog(&dialog, true);
  return 0;
}

}  // namespace qv
