#include "lessons/curriculum/lesson_results.h"

namespace qv {

void RecordLessonResult(int /*result*/, int /*score*/, int /*room*/) {}

}  // namespace qv
