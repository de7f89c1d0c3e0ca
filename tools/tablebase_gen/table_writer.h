// Writes a solved table as the JAR5 archive the probe reads: every method
// tried on each block (best of), creator values 301 and the table's
// signature. The files are written under a temporary name and renamed into
// place, index last, so a stopped run never leaves a table that seems whole.
#pragma once

#include <cstdint>
#include <string>

#include "table_solver.h"

namespace qv::tbgen {

inline constexpr std::uint32_t kTableFormat = 301;

// The table's archive in the folder. True with the bytes on disk; false with
// a message.
bool WriteTable(const std::string& folder, const TableImage& table, std::int64_t& diskBytes,
                std::string& error);

// Whether the folder holds the table's index file.
bool TableExists(const std::string& folder, const std::string& name);

}  // namespace qv::tbgen
