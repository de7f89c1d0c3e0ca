#include "program/journey_hook.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_pages.h"
#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "app/window_slot_ids.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/thinking_lines_window.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "render3d/ui/display_board_3d.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

QString WithoutMnemonic(QString text) {
  text.remove(QLatin1Char('&'));
  return text;
}

QString Describe(const QWidget* widget) {
  if (widget == nullptr) return {};
  return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('|') +
         widget->windowTitle();
}

std::string StateAnswer() {
  std::ostringstream out;
  out << "room=" << CurrentRoomId() << '\n';
  out << "modal=" << Describe(QApplication::activeModalWidget()).toStdString() << '\n';
  out << "popup=" << Describe(QApplication::activePopupWidget()).toStdString() << '\n';
  out << "active=" << Describe(QApplication::activeWindow()).toStdString() << '\n';
  QStringList titles;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && !window->windowTitle().isEmpty()) titles << window->windowTitle();
  out << "windows=" << titles.join(QLatin1Char('|')).toStdString() << '\n';
  // The board's set, whether it is drawn flat, and whether it shows the
  // start page's 3D scene (a lobby on a 3D board).
  if (BoardView* view = CurrentBoardView(); view != nullptr && view->Display() != nullptr) {
    const auto* board = dynamic_cast<const DisplayBoard3D*>(view->Display());
    out << "boardset=" << view->BoardSet().displayName << '\n';
    out << "flat=" << (view->Display()->IsFlatSet() ? 1 : 0) << '\n';
    out << "scene=" << (board != nullptr && board->SceneMenu() != nullptr ? 1 : 0) << '\n';
  }
  // What the board shows, rank 8 first, a letter a piece (White's upper
  // case), '.' an empty square: a lesson's board is the teacher's, not a game's.
  if (BoardView* view = CurrentBoardView()) {
    out << "shown=";
    for (int rank = 0; rank < 8; ++rank) {
      out << (rank == 0 ? "" : "/");
      for (int file = 0; file < 8; ++file) {
        const int piece = view->DisplayedPieceAt(rank * 16 + file);
        const int kind = KindOf(piece);
        char letter = '.';
        if (piece != 0 && piece != 255 && kind <= kPawn) {
          letter = "kqrbnp"[kind];
          if (ColourOf(piece) == kWhite) letter = static_cast<char>(letter - 'a' + 'A');
        }
        out << letter;
      }
    }
    out << '\n';
  }
  if (GameRecord* game = CurrentGame()) {
    out << "fen=" << WriteFen(game->board, game->sideToMove, 1, true) << '\n';
    out << "plies=" << game->CursorPly() << '\n';
    out << "result=" << game->result << '\n';
    out << "clocks=" << ClockTimeLeft(*game, 1) << ' ' << ClockTimeLeft(*game, 0) << '\n';
  }
  // The status rows of the Thinking Lines window (time, depth, nodes), White's
  // then Black's: they change while an engine thinks.
  if (ThinkingLinesWindow* lines = TheThinkingLinesWindow();
      lines != nullptr && lines->isVisible()) {
    out << "thinking=";
    for (int side = 0; side < 2; ++side) {
      out << (side == 0 ? "" : "|");
      for (int column = 0; column < 3; ++column)
        out << (column == 0 ? "" : " ") << lines->StatusCell(side, column);
    }
    out << '\n';
  }
  if (MainFrame* frame = TheMainFrame()) {
    // A window of the program's own modal phases disables the frame's menus
    // without being modal to Qt: the window above the frame is the blocker.
    const bool menus = frame->menuBar() != nullptr && frame->menuBar()->isEnabled();
    out << "menus=" << (menus ? 1 : 0) << '\n';
    if (!menus)
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window != frame && window->isVisible() && window->isEnabled() &&
            !window->windowTitle().isEmpty() && window->windowType() != Qt::ToolTip) {
          out << "blocker=" << window->windowTitle().toStdString() << '\n';
          break;
        }
    // The status bar's parts, whole: a part too long for its place is cut on
    // the screen.
    QStringList parts;
    for (const FittedLabel* part : frame->statusBar()->findChildren<FittedLabel*>())
      parts << part->fullText();
    out << "status=" << parts.join(QLatin1Char('|')).toStdString() << '\n';
    const QRect place = frame->frameGeometry();
    out << "frame=" << place.x() << ' ' << place.y() << ' ' << place.width() << ' '
        << place.height() << '\n';
  }
  return out.str();
}

// The centre of the square on the screen: the board window is sampled on a
// grid and the points that hit the square are averaged, which serves the flat
// board and the 3D view alike.
std::string SquareAnswer(const std::string& name) {
  BoardView* view = CurrentBoardView();
  BoardWindow* window = view != nullptr ? view->Window() : nullptr;
  if (window == nullptr || !window->isVisible()) return "none";
  long sumX = 0, sumY = 0, hits = 0;
  for (int y = 0; y < window->height(); y += 3) {
    for (int x = 0; x < window->width(); x += 3) {
      const int square = view->SquareAtPoint(x, y, true);
      if (square == 255 || (square & 0x88) != 0) continue;
      if (SquareName(square) != name) continue;
      sumX += x;
      sumY += y;
      ++hits;
    }
  }
  if (hits == 0) return "none";
  const QPoint centre =
      window->mapToGlobal(QPoint(static_cast<int>(sumX / hits), static_cast<int>(sumY / hits)));
  return std::to_string(centre.x()) + ' ' + std::to_string(centre.y());
}

QChar MnemonicOf(const QString& text) {
  const int at = text.indexOf(QLatin1Char('&'));
  if (at < 0 || at + 1 >= text.size()) return {};
  return text.at(at + 1).toLower();
}

// The path of menu actions down to the command, outermost first.
bool FindCommand(QMenu* menu, int command, std::vector<QAction*>& path) {
  for (QAction* action : menu->actions()) {
    path.push_back(action);
    if (QMenu* popup = action->menu()) {
      if (FindCommand(popup, command, path)) return true;
    } else if (!action->isSeparator() && action->data().isValid() &&
               action->data().toInt() == command) {
      return true;
    }
    path.pop_back();
  }
  return false;
}

// The path to the command in the current room's menu, every entry of it
// enabled; else the error the driver is answered.
std::string CommandPath(int command, std::vector<QAction*>& path) {
  MainFrame* frame = TheMainFrame();
  QMenu* menu = frame != nullptr ? frame->roomMenu() : nullptr;
  if (menu == nullptr) return "error: no room menu";
  if (!FindCommand(menu, command, path)) return "error: no such command";
  for (QAction* action : path)
    if (!action->isEnabled()) return "error: greyed: " + action->text().toStdString();
  return {};
}

// The keys: Alt with the menu bar title's mnemonic, then each entry's own.
// An entry whose mnemonic another visible entry of its menu shares would be
// ambiguous, and is an error rather than a guess.
std::string MenuAnswer(int command) {
  std::vector<QAction*> path;
  if (std::string error = CommandPath(command, path); !error.empty()) return error;
  std::string keys;
  QMenu* level = TheMainFrame()->roomMenu();
  for (std::size_t i = 0; i < path.size(); ++i) {
    QAction* action = path[i];
    const QChar key = MnemonicOf(action->text());
    if (key.isNull()) return "error: no mnemonic on " + action->text().toStdString();
    int same = 0;
    for (QAction* other : level->actions())
      if (other->isVisible() && MnemonicOf(other->text()) == key) ++same;
    if (same != 1) return "error: mnemonic shared in " + action->text().toStdString();
    const std::string letter(1, key.toLatin1());
    keys += i == 0 ? "alt+" + letter : ' ' + letter;
    level = action->menu();
  }
  return keys;
}

// Where to click next on the way to the command with the mouse: the menu
// bar's title while no menu is open, else the entry of the deepest open menu
// on the path; "final" when that entry is the command itself.
std::string MenuPointAnswer(int command) {
  std::vector<QAction*> path;
  if (std::string error = CommandPath(command, path); !error.empty()) return error;
  MainFrame* frame = TheMainFrame();
  // The deepest menu of the path that is open.
  std::size_t next = 0;
  QWidget* owner = nullptr;
  QRect place;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    QMenu* popup = path[i]->menu();
    if (popup == nullptr || !popup->isVisible()) break;
    next = i + 1;
    owner = popup;
    place = popup->actionGeometry(path[next]);
  }
  if (owner == nullptr) {
    QMenuBar* bar = frame->menuBar();
    if (bar == nullptr || !bar->isVisible()) return "error: no menu bar";
    owner = bar;
    place = bar->actionGeometry(path[0]);
  }
  if (place.isEmpty()) return "error: entry not shown: " + path[next]->text().toStdString();
  const QPoint centre = owner->mapToGlobal(place.center());
  return std::to_string(centre.x()) + ' ' + std::to_string(centre.y()) +
         (next + 1 == path.size() ? " final" : " more");
}

bool Matches(const QWidget* widget, const QString& name) {
  if (widget->objectName() == name) return true;
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    if (WithoutMnemonic(button->text()) == name) return true;
  return widget->isWindow() && widget->windowTitle() == name;
}

QWidget* FindIn(QWidget* root, const QString& name) {
  if (root == nullptr || !root->isVisible()) return nullptr;
  if (Matches(root, name)) return root;
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (child->isVisibleTo(root) && Matches(child, name)) return child;
  }
  return nullptr;
}

QWidget* FindWidget(const QString& name) {
  if (QWidget* found = FindIn(QApplication::activeModalWidget(), name)) return found;
  if (QWidget* found = FindIn(QApplication::activeWindow(), name)) return found;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (QWidget* found = FindIn(window, name)) return found;
  return nullptr;
}

const sMenuItem* FindMenuItem(const sMenuItem* item, std::uint32_t id) {
  if (item == nullptr) return nullptr;
  if (item->Id() == id) return item;
  for (const sMenuItem* child : item->Children())
    if (const sMenuItem* found = FindMenuItem(child, id)) return found;
  return nullptr;
}

// Of the points of the board window's rectangle where the scene picks the
// button's tile, the one nearest their middle, as a small square; empty
// where none does.
QRect SceneButtonArea(const sButton3D& button, const QRect& area) {
  BoardView* view = CurrentBoardView();
  auto* board = view != nullptr ? dynamic_cast<DisplayBoard3D*>(view->Display()) : nullptr;
  const auto* scene = dynamic_cast<const Menu3D*>(button.parent);
  if (board == nullptr || scene == nullptr || scene->root == nullptr) return {};
  constexpr int kSteps = 16;
  std::vector<QPoint> hits;
  QPoint sum;
  for (int i = 0; i < kSteps; ++i)
    for (int j = 0; j < kSteps; ++j) {
      const QPoint p(area.left() + area.width() * (2 * i + 1) / (2 * kSteps),
                     area.top() + area.height() * (2 * j + 1) / (2 * kSteps));
      const r3d::Object* picked = board->MainCamera().Pick(
          *scene->root, static_cast<float>(p.x()), static_cast<float>(p.y()), IsSceneButtonObject);
      if (picked != button.sceneObject) continue;
      hits.push_back(p);
      sum += p;
    }
  if (hits.empty()) return {};
  const QPoint middle = sum / static_cast<int>(hits.size());
  const QPoint best = *std::min_element(hits.begin(), hits.end(), [&](QPoint a, QPoint b) {
    return (a - middle).manhattanLength() < (b - middle).manhattanLength();
  });
  return {best.x() - 2, best.y() - 2, 4, 4};
}

// "menu3d:<id in hexadecimal>": an item of the 3D menu on the board window,
// while it is shown and still; "none" otherwise. The start page's scene and
// its buttons are drawn by the 3D board, not faded: a scene button counts as
// still while its scene plays no animation.
std::string MenuItemAnswer(const std::string& hex) {
  const std::uint32_t id = static_cast<std::uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  const sMenuItem* item = FindMenuItem(RootMenu(), id);
  QWidget* board = WindowBySlot(kBoardSlot);
  if (item == nullptr || board == nullptr || !board->isVisible()) return "none";
  for (const sMenuItem* i = item; i != nullptr; i = i->parent) {
    if (i->state == kItemInactive || i->moveProgress > 0 || i->fadeRate != 0) return "none";
    if (const auto* scene = dynamic_cast<const Menu3D*>(i)) {
      if (!scene->Idle()) return "none";
    } else if (!i->IsKindOf(kClassButton3D) && i->alpha < 0.99f) {
      return "none";
    }
  }
  float ax = 0, ay = 0;
  item->GetAbsolutePosition(ax, ay);
  QRect area(static_cast<int>(ax), static_cast<int>(MenuScreenHeight() - ay),
             static_cast<int>(item->width), static_cast<int>(item->height));
  if (const auto* button = dynamic_cast<const sButton3D*>(item)) {
    // Tiles of the scene overlap on the screen: the part of the rectangle
    // where the pointer picks this tile.
    area = SceneButtonArea(*button, area);
    if (area.isEmpty()) return "none";
  }
  const QPoint corner = board->mapToGlobal(area.topLeft());
  std::ostringstream out;
  out << corner.x() << ' ' << corner.y() << ' ' << area.width() << ' ' << area.height();
  return out.str();
}

std::string WidgetAnswer(const QString& name) {
  if (name.startsWith(QLatin1String("menu3d:"))) return MenuItemAnswer(name.mid(7).toStdString());
  QWidget* widget = FindWidget(name);
  if (widget == nullptr) return "none";
  const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
  std::ostringstream out;
  out << corner.x() << ' ' << corner.y() << ' ' << widget->width() << ' ' << widget->height();
  return out.str();
}

std::string TextAnswer(const QString& name) {
  // The start page's user name.
  if (name == QLatin1String("menu3d:user")) {
    const sMenu* root = RootMenu();
    const sPageMain* start = root != nullptr ? root->StartPage() : nullptr;
    if (start == nullptr || start->userNameText->text == nullptr) return "none";
    return start->userNameText->text;
  }
  QWidget* widget = FindWidget(name);
  if (widget == nullptr) return "none";
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* edit = qobject_cast<QTextEdit*>(widget)) return edit->toPlainText().toStdString();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    return WithoutMnemonic(button->text()).toStdString();
  // A list: its last row, where a chat list shows the newest line.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr || model->rowCount() == 0) return "";
    return model->index(model->rowCount() - 1, 0).data().toString().toStdString();
  }
  return widget->windowTitle().toStdString();
}

// The screen rectangle of a list's row, found by the text of one of its
// cells: "<list> <text>" (a player's row of the Player List by his name).
std::string RowAnswer(const std::string& rest) {
  const std::size_t space = rest.find(' ');
  if (space == std::string::npos) return "error: row <list> <text>";
  auto* view =
      qobject_cast<QAbstractItemView*>(FindWidget(QString::fromStdString(rest.substr(0, space))));
  if (view == nullptr || view->model() == nullptr) return "none";
  const QString text = QString::fromStdString(rest.substr(space + 1));
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      if (index.data().toString() != text) continue;
      const QRect area = view->visualRect(index);
      if (area.isEmpty()) return "none";
      const QPoint corner = view->viewport()->mapToGlobal(area.topLeft());
      std::ostringstream out;
      out << corner.x() << ' ' << corner.y() << ' ' << area.width() << ' ' << area.height();
      return out.str();
    }
  return "none";
}

// The screen rectangle of an entry of the open pop-up menu (a right-click
// menu), by its text; a greyed entry is said to be.
std::string PopupAnswer(const QString& text) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (menu == nullptr) return "none";
  for (QAction* action : menu->actions()) {
    if (WithoutMnemonic(action->text()) != text || !action->isVisible()) continue;
    if (!action->isEnabled()) return "error: greyed";
    const QRect area = menu->actionGeometry(action);
    const QPoint corner = menu->mapToGlobal(area.topLeft());
    std::ostringstream out;
    out << corner.x() << ' ' << corner.y() << ' ' << area.width() << ' ' << area.height();
    return out.str();
  }
  return "none";
}

// The cells of a list's first row, joined by '|'.
std::string CellsAnswer(const QString& name) {
  auto* view = qobject_cast<QAbstractItemView*>(FindWidget(name));
  if (view == nullptr) return "none";
  const QAbstractItemModel* model = view->model();
  if (model == nullptr || model->rowCount() == 0) return "";
  QStringList cells;
  for (int column = 0; column < model->columnCount(); ++column)
    cells << model->index(0, column).data().toString();
  return cells.join(QLatin1Char('|')).toStdString();
}

// The screen centre of a tab of a tab frame: "<frame>|<text>".
std::string TabAnswer(const QString& question) {
  const qsizetype bar = question.indexOf(QLatin1Char('|'));
  if (bar < 0) return "error: tab <name>|<text>";
  auto* frame = qobject_cast<QTabWidget*>(FindWidget(question.left(bar)));
  if (frame == nullptr) return "none";
  const QTabBar* tabs = frame->tabBar();
  const QString text = question.mid(bar + 1);
  for (int i = 0; i < tabs->count(); ++i) {
    if (WithoutMnemonic(tabs->tabText(i)) != text || !tabs->isTabVisible(i)) continue;
    const QRect place = tabs->tabRect(i);
    if (place.isEmpty()) return "none";
    const QPoint centre = tabs->mapToGlobal(place.center());
    return std::to_string(centre.x()) + ' ' + std::to_string(centre.y());
  }
  return "none";
}

// The modal dialog's (else the active window's) visible buttons, edits and
// labels, a line each: what a failing journey reports it saw.
std::string ListAnswer() {
  QWidget* root = QApplication::activeModalWidget();
  if (root == nullptr) root = QApplication::activeWindow();
  if (root == nullptr) return "none";
  std::ostringstream out;
  out << Describe(root).toStdString() << '\n';
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (!child->isVisibleTo(root)) continue;
    QString text;
    int shown = 60;
    if (auto* label = qobject_cast<QLabel*>(child))
      text = label->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(child))
      text = edit->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(child))
      text = button->text();
    else if (auto* message = dynamic_cast<MessageTextControl*>(child)) {
      // A message box's question, whole, on one line.
      text = QString(message->Text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
      shown = 300;
    } else {
      continue;
    }
    out << child->metaObject()->className() << " name=" << child->objectName().toStdString()
        << " text=" << text.left(shown).toStdString() << '\n';
  }
  return out.str();
}

void Answer(int listener) {
  const int client = ::accept(listener, nullptr, nullptr);
  if (client < 0) return;
  std::string question;
  char c = 0;
  while (question.size() < 4096 && ::read(client, &c, 1) == 1 && c != '\n')
    question += c;
  const std::string answer = AnswerJourneyQuestion(question) + '\n';
  std::size_t sent = 0;
  while (sent < answer.size()) {
    const ssize_t n = ::write(client, answer.data() + sent, answer.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(client);
}

}  // namespace

std::string AnswerJourneyQuestion(const std::string& question) {
  const std::size_t space = question.find(' ');
  const std::string verb = question.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : question.substr(space + 1);
  if (verb == "state") return StateAnswer();
  if (verb == "square") return SquareAnswer(rest);
  if (verb == "menu") return MenuAnswer(std::atoi(rest.c_str()));
  if (verb == "menupoint") return MenuPointAnswer(std::atoi(rest.c_str()));
  if (verb == "widget") return WidgetAnswer(QString::fromStdString(rest));
  if (verb == "text") return TextAnswer(QString::fromStdString(rest));
  if (verb == "list") return ListAnswer();
  if (verb == "row") return RowAnswer(rest);
  if (verb == "popup") return PopupAnswer(QString::fromStdString(rest));
  if (verb == "tab") return TabAnswer(QString::fromStdString(rest));
  if (verb == "cells") return CellsAnswer(QString::fromStdString(rest));
  return "error: unknown question";
}

void StartJourneyHook() {
  const char* path = std::getenv("QV_JOURNEY_SOCKET");
  if (path == nullptr || *path == '\0') return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof(address.sun_path)) return;
  std::strcpy(address.sun_path, path);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  ::unlink(path);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0) {
    ::close(listener);
    return;
  }
  auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [listener] { Answer(listener); });
}

}  // namespace qv
