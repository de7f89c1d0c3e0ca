// What a curriculum item reports when it ends: a tutorial, a quiz, a drill,
// an annotated game. The curriculum records it in the user's progress.
#pragma once

namespace qv {

// result and score as the item gives them; room is the room the item ran in
// (3 the kids academy, 4 the academy; other rooms have no curriculum).
void RecordLessonResult(int result, int score, int room);

}  // namespace qv
