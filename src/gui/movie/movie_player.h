// The full-screen movies: the intro at start-up and the kids room's
// introduction. A movie plays in a frameless window of its own covering the
// screen, with its own event loop, until it ends or the user presses a key or
// a mouse button. The sound layer gives up its device for the movie; the
// caller's main window takes it back afterwards (WM_QV_RESUMESOUND), or it
// comes back at once when nothing could be played.
#pragma once

#include <QImage>

#include <string>

class QVideoFrame;
class QWidget;

namespace qv {

// The intro movie in the program folder.
inline constexpr char kIntroMovieFile[] = "qvtw.webm";
// The movie window's object name.
inline constexpr char kMovieWindowName[] = "QV_MOVIE_CLASS";

// The processor benchmark's level (MovieQualityFor) on this display. With the
// Control key held the score is shown first.
int MovieQuality();

// Plays the intro movie unless the quality is 0; owner is the main window.
void PlayIntroMovie(QWidget* owner, int value);
// Plays the kids room's movie (data slot 11) unless the quality is 0.
void PlayKidsRoomMovie(QWidget* owner, int value);

// Both answer 1 when a movie was attempted, 0 when it was skipped: the
// Control key held or no such file. Afterwards WM_QV_RESUMESOUND goes to the
// owner.
int StartMovie(QWidget* owner, const std::string& path, int level);
int StartSlotMovie(QWidget* owner, const std::string& path, int level);

// Releases the sound device and plays the movie of the option text; when
// nothing could be played the device is taken back at once and 0 answered.
int PlayMovieFile(const std::string& optionText);
// The player: 1 when the movie played (to its end or until the user ended
// it), 0 when it could not be played (no file, no decoder, a damaged file).
int PlayMovie(const std::string& optionText);

bool ControlKeyHeld();

// A decoded frame as an RGB32 picture, null when the frame cannot be shown.
// The usual YUV layouts and the RGB ones are converted here on the
// processor, not by Qt's conversion, which renders through the GPU layer; a
// frame whose planes are smaller than its format needs is dropped instead of
// read past its end (Qt 6.4's FFmpeg backend labels planar-RGB VP9 frames as
// RGBA with the size of one 8-bit plane).
QImage VideoFrameImage(const QVideoFrame& frame);

}  // namespace qv
