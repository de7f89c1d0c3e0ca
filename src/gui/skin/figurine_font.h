// The font the program draws chess figurines in. Move texts show their
// figurines as the Unicode chess figures (FigurineTextUtf8), and the chess
// font's name stands for a font that has them: the program ships one in its
// Data folder (Fonts/DejaVuSans.ttf) and loads it from there, so that the
// move lists, the message boxes and the printer draw the same figures on any
// machine, whatever fonts it has installed.
#pragma once

#include <QFont>
#include <QString>

#include <string>

namespace qv {

// The chess font's name in the skins and the print markup.
inline constexpr const char* kChessFontName = "QuorvaneX";

// The shipped font's file under a Data folder.
std::string FigurineFontFile(const std::string& dataFolder);

// Loads the shipped font from the program's Data folder, once, and makes it
// the font the chess font's name stands for. The family it holds; empty when
// the file is missing or is no font (the name then falls back as any unknown
// name does).
QString LoadFigurineFont();

// The chess font at a point size and weight, the shipped font loaded.
QFont ChessFigureFont(int points, int weight);

}  // namespace qv
