/*
 * Passes a line to the one stored observer, if there is one, and returns 1 either way; setting an
 * empty function turns it off.
 */
#include "gui/print/printing.h"

#include <utility>

namespace qv {
namespace {

std::function<void(const std::string&)>& Observer() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

}  // namespace

int PrintLine(const std::string& line) {
  if (Observer()) Observer()(line);
  return 1;
}

void SetPrintLineObserver(std::function<void(const std::string& line)> observer) {
  Observer() = std::move(observer);
}

}  // namespace qv
