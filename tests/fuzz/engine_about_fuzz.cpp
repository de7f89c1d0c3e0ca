// The own engine's "Engine/About.txt" of the Data tree as "About the Engine"
// shows it: the text read and put into the program's message box.
#include <QString>

#include <string>

#include "app/app_state.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "fuzz_widget_app.h"
#include "game/engine/engine_player.h"
#include "gui/dialogs/message_box.h"

namespace {

// A program folder of our own; the box the text goes into ends by itself.
void SetUp() {
  static const bool done = [] {
    qv::CreateAppState(qv::FuzzTempFolder::Path());
    return true;
  }();
  (void)done;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  SetUp();
  qv::FuzzTempFolder::Write("Data/Engine/About.txt", data, size);
  const std::string text = qv::EngineDescription();
  // One kind of line end, none at the end.
  FuzzCheck(text.find('\r') == std::string::npos);
  FuzzCheck(text.empty() || text.back() != '\n');
  FuzzCheck(text.size() <= size);

  bool shown = false;
  qv::SetMessageBoxObserver([&](qv::MessageBoxDialog& box) {
    shown = true;
    FuzzCheck(box.TextControl()->TextHeight() >= 0);
  });
  qv::AnswerNextMessageBox(qv::kIdOk);
  FuzzCheck(qv::ShowMessageBox(text, qv::kMbOk) == qv::kIdOk);
  FuzzCheck(shown);
  qv::SetMessageBoxObserver(nullptr);
  qv::ClearMessageBoxAnswers();
  return 0;
}
