#pragma once
// Salvage of a damaged registry database: every key and value that can still
// be read from the damaged file is copied into a sound one.
//
// The damaged file is opened as immutable (no locks, no journal replay, no
// change to it) and its tables are read in row order; where a read fails,
// reading resumes after the damaged rows, so one bad page costs only the
// rows on it. Rows that do not hold a valid key or value are skipped.
// Called with no connection open on either file by the caller.

#include <cstddef>
#include <string>

struct RegistryRecovery {
  std::size_t keys = 0;    // keys read from the damaged file
  std::size_t values = 0;  // values copied into the sound file
  bool written = false;    // the sound file was written
};

// Copies what can be read from `damaged` into the database `target`
// (created when missing). A value the target already holds is kept: it was
// written after the damage was found.
RegistryRecovery RecoverRegistry(const std::string& damaged, const std::string& target);
