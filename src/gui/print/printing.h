// The program's printing: text streamed line by line to one print job.
#pragma once

#include <functional>
#include <string>

namespace qv {

// "START" opens a job, "DONE" prints it; any other line is appended (the
// caller writes its own line-break commands). Returns 1.
int PrintLine(const std::string& line);

// Tests see every line handed to PrintLine, before the job takes it.
void SetPrintLineObserver(std::function<void(const std::string& line)> observer);

}  // namespace qv
