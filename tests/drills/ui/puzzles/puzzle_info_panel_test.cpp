// The Puzzle Info panel in the place the room's layouts give it: every row
// of the panel keeps its whole height, so no type's name loses the bottom of
// its letters ("Hunq Piece").
#include "drills/ui/puzzles/puzzle_info_panel.h"

#include <QApplication>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PuzzleInfoPanel, EveryRowKeepsItsHeightInTheLayoutsPlaces) {
  // The panel's places in the default layouts, frame included, less a
  // caption of some 30 pixels.
  const struct {
    const char* layout;
    QSize client;
  } kPlaces[] = {
      {"800 x 600", {280, 330 - 30}},
      {"1024 x 768", {360, 345 - 30}},
      {"1280 x 1024", {360, 473 - 30}},
  };
  QWidget owner;
  for (const auto& place : kPlaces) {
    SCOPED_TRACE(place.layout);
    PuzzleInfoPanel panel(&owner);
    panel.resize(place.client);
    panel.show();
    QApplication::processEvents();
    EXPECT_LE(panel.minimumSizeHint().height(), place.client.height()) << "it fits";
    const auto radios = panel.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 8);
    for (QRadioButton* radio : radios) {
      EXPECT_GE(radio->height(), radio->sizeHint().height()) << radio->text().toStdString();
      EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->text().toStdString();
    }
    panel.hide();
  }
}

}  // namespace
}  // namespace qv
